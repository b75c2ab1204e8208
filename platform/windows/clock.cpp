#include "platform/clock.h"

#include "platform/windows/win32.h"

namespace trv::os {

uint32_t TickCount() {
    return GetTickCount();
}

int64_t UnixTime() {
    constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (int64_t{now.dwHighDateTime} << 32 | now.dwLowDateTime) / 10'000'000 - kSecondsFrom1601To1970;
}

LocalTime Now() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    TIME_ZONE_INFORMATION zone{};
    const DWORD period = GetTimeZoneInformation(&zone);
    const LONG seasonal = period == TIME_ZONE_ID_DAYLIGHT   ? zone.DaylightBias
                          : period == TIME_ZONE_ID_STANDARD ? zone.StandardBias
                                                            : 0;
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds, -(zone.Bias + seasonal)};
}

void Sleep(uint32_t milliseconds) {
    ::Sleep(milliseconds);
}

}  // namespace trv::os
