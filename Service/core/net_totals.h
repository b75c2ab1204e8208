#pragma once

#include <cstdint>

namespace trv {

/// The sums over all connections since the last reset, which the registry keeps.
struct NetTotals {
    uint64_t bytesSent = 0;
    uint64_t bytesReceived = 0;
    uint64_t milliseconds = 0;

    /// A value that cannot be read counts as 0.
    static NetTotals Load();
    /// False when some value could not be written.
    bool Store() const;
};

}  // namespace trv
