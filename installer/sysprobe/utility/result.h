#pragma once

#include <cstdint>

namespace trv::sysprobe {

/// An HRESULT, on every system.
using HResult = uint32_t;

constexpr HResult kOk = 0;
constexpr HResult kFailureBit = 0x80000000;
constexpr HResult kFail = 0x80004005;

constexpr bool Failed(HResult result) {
    return result & kFailureBit;
}

}  // namespace trv::sysprobe
