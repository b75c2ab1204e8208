#include "Service/core/profiles/history.h"

#include "platform/format.h"

namespace trv {

std::string FormatHistoryLine(const FinishedConnection& connection) {
    return Format("%I64d;%I64u;%I64u;%I64u\r\n", connection.startTime, connection.milliseconds,
                  connection.bytesSent, connection.bytesReceived);
}

std::string WithResetTime(std::string_view history, int64_t time) {
    const size_t end = history.find('\n');
    return Format("%I64d\r\n", time).append(end == history.npos ? "" : history.substr(end + 1));
}

}  // namespace trv
