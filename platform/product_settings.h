#pragma once

// How a setting of the product is described, and the settings that other programs read beside the service: the
// client library, the host helpers and the log library. The service's table in Service/core/settings.h takes
// these entries as its own, so that each name, limit and default is written once.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "platform/registry.h"

namespace trv {

inline constexpr std::string_view kServiceKeyPath = os::kProductKey.path;

/// A DWORD value. A read that fails, or a value outside `min` to `max`, gives `fallback`; with `clamp` a value
/// outside gives the nearer limit instead.
struct IntegerSetting {
    std::string_view name;
    int32_t fallback = 0;
    int32_t min = std::numeric_limits<int32_t>::min();
    int32_t max = std::numeric_limits<int32_t>::max();
    bool clamp = false;
    std::string_view key = kServiceKeyPath;

    constexpr bool InRange(int32_t value) const { return value >= min && value <= max; }
    constexpr int32_t Limited(int32_t value) const {
        if (InRange(value))
            return value;
        return clamp ? std::clamp(value, min, max) : fallback;
    }
};

/// A QWORD value; absent counts as 0.
struct Integer64Setting {
    std::string_view name;
};

/// An SZ value. `maxBytes` bounds the stored UTF-16 text with its terminator: 40 allows 19 characters. A longer
/// text counts as absent, and gives `fallback`.
struct TextSetting {
    std::string_view name;
    size_t maxBytes;
    std::string_view key = kServiceKeyPath;
    std::string_view fallback;
};

/// A MULTI_SZ value, read once. Where it has a default, that is a list of the one `fallback`.
struct ListSetting {
    std::string_view name;
    std::string_view fallback;
};

namespace setting {

/// 255 characters for the profiles, the history and the host helpers; the client library and the log library
/// read it with limits of their own.
inline constexpr TextSetting TrelvanePath{"TrelvanePath", 512};
/// The loopback port of the service, for both sides.
inline constexpr IntegerSetting Port{"Port", 16709};

// ---- The log library's, read once by each program that loads it ----
/// Outputs: 1 file, 2 shared memory, 4 debugger.
inline constexpr IntegerSetting Nbx_DbgLogEn{"Nbx_DbgLogEn", 0};
/// Levels, one bit each, as log::Level.
inline constexpr IntegerSetting Nbx_DbgLogLevel{"Nbx_DbgLogLevel", 0};
/// 99 characters.
inline constexpr TextSetting Nbx_DbgLogFile{"Nbx_DbgLogFile", 200};

}  // namespace setting
}  // namespace trv
