#pragma once

#include <cstdint>

namespace trv::sysprobe {

struct CzvkIsUser {
    static bool IsVistaOrLater();
    /// Also true for a group that the token holds only to deny access.
    static bool IsMemberOfBuiltinGroup(uint32_t relativeId);
    static bool IsAdmin();
    static bool IsProcessElevated();
};

}  // namespace trv::sysprobe
