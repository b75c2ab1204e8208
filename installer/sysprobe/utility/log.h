#pragma once

// sysprobe's log. Nothing is written before InitLogging().

#include "installer/sysprobe/utility/result.h"
#include "platform/format.h"

namespace trv::sysprobe {

/// Starts a new sysprobe.log. Without a policy, everything is logged.
void InitLogging();

enum class LogLevel { Info, Error };
void WriteLog(LogLevel level, std::string_view message);

template <class... Args>
void LogInfo(FormatString<Args...> format, const Args&... arguments) {
    WriteLog(LogLevel::Info, Format(format, arguments...));
}

template <class... Args>
void LogError(FormatString<Args...> format, const Args&... arguments) {
    WriteLog(LogLevel::Error, Format(format, arguments...));
}

/// The lines that mark the start and the end of an operation.
struct TraceStyle {
    FormatString<const char*> started;
    FormatString<const char*, HResult> completed;
};
constexpr TraceStyle kOperationTrace{"%s Started", "%s Completed with 0x%08lX"};
constexpr TraceStyle kStepTrace{"%s: Started", "%s: Completed with hr: 0x%08lX"};

template <class Operation>
HResult Traced(const char* name, const TraceStyle& style, Operation operation) {
    LogInfo(style.started, name);
    const HResult result = operation();
    LogInfo(style.completed, name, result);
    return result;
}

template <class Operation>
HResult Traced(const char* name, Operation operation) {
    return Traced(name, kOperationTrace, operation);
}

}  // namespace trv::sysprobe
