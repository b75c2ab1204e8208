#pragma once

// history.dat: the time of the last reset of the statistics, then a line for each finished connection.
// Times are seconds since 1970, UTC.

#include <cstdint>
#include <string>
#include <string_view>

namespace trv {

struct FinishedConnection {
    int64_t startTime;
    uint64_t milliseconds, bytesSent, bytesReceived;
};

std::string FormatHistoryLine(const FinishedConnection& connection);
/// The history, which may be empty, with this time in its first line.
std::string WithResetTime(std::string_view history, int64_t time);

}  // namespace trv
