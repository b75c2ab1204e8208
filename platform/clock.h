#pragma once

// The one clock. Every time stamp and every wait (see also event.h) goes through it, so that a test can move
// the stand-in PC's time forward instead of sitting through a wait.

#include <cstdint>

namespace trv::os {

constexpr uint32_t kForever = 0xFFFFFFFF;

/// Milliseconds since some fixed moment. It wraps after 49 days: only differences mean anything.
uint32_t TickCount();

/// Seconds since 1970, UTC.
int64_t UnixTime();

struct LocalTime {
    int year, month, day, hour, minute, second, millisecond;
    int utcOffsetMinutes;  ///< East is positive; daylight saving is included.
};
LocalTime Now();

void Sleep(uint32_t milliseconds);

}  // namespace trv::os
