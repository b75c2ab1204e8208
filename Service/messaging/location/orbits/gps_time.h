#pragma once

// GPS time from the answer line of a daytime server.

#include <cstdint>
#include <optional>
#include <string_view>

namespace trv::lto {

struct GpsWeekTime {
    uint16_t week = 0;  ///< Full weeks since 6 January 1980.
    uint32_t secondOfWeek = 0;

    /// What the module's time command takes: the week modulo 1024, and the time of week in 1.5 s units.
    int32_t ModuleWeek() const { return week % 1024; }
    int32_t ModuleTimeOfWeek() const { return static_cast<int32_t>(secondOfWeek * 2 / 3); }
};

struct UtcTime {
    int year, month, day, hour, minute, second;
};

/// "55000 09-10-18 12:00:00 00 0 0 50.0 UTC(NIST) *": the date and time after the first blank.
std::optional<UtcTime> ParseDaytime(std::string_view answer);

/// GPS runs ahead of UTC by the leap seconds inserted since 1980.
int LeapSeconds(const UtcTime& time);

GpsWeekTime ToGpsTime(const UtcTime& time);

}  // namespace trv::lto
