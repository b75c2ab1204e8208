#include "installer/sysprobe/utility/log.h"

#include <optional>

#include "installer/sysprobe/utility/log_writer.h"
#include "platform/files.h"

namespace trv::sysprobe {
namespace {

std::optional<LogWriter> writer;
bool LogInfoEnabled = false;
bool LogErrorEnabled = false;

}  // namespace

void InitLogging() {
    writer.emplace("sysprobe.log", "Software\\Policies\\ZVKLOG", "sysprobeSettings");
    LogWriter::Switches& switches = writer->GetSwitches();
    if (uint32_t policy = 0; writer->ReadPolicy(policy) != 0)
        switches.active = switches.AlwaysLog = switches.LogOnError = switches.LogBit4 = true;
    LogInfoEnabled = switches.AlwaysLog;
    LogErrorEnabled = switches.LogOnError;
    os::RemoveFile(writer->GetLogPath());
}

void WriteLog(LogLevel level, std::string_view message) {
    if (level == LogLevel::Info ? LogInfoEnabled : LogErrorEnabled)
        writer->Write(message);
}

}  // namespace trv::sysprobe
