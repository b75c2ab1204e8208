#include "installer/sysprobe/utility/log_writer.h"

#include "installer/sysprobe/utility/little_endian.h"
#include "installer/sysprobe/utility/system.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/text.h"

namespace trv::sysprobe {
namespace {

constexpr size_t kMaxLineUnits = 518;  // Without the line end.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

const char* TrueOrFalse(bool value) {
    return value ? "TRUE" : "FALSE";
}

std::string Line(std::string_view message) {
    const os::LocalTime now = os::Now();
    const std::string stamped = Format("[%04d/%02d/%02d %02d:%02d:%02d.%03d] %s", now.year, now.month, now.day,
                                       now.hour, now.minute, now.second, now.millisecond, message);
    std::string line;
    for (const char character : ToUtf8(FromUtf8(stamped).substr(0, kMaxLineUnits)) + '\n') {
        if (character == '\n')
            line += '\r';
        line += character;
    }
    return line;
}

bool IsEmptyFile(const std::string& path) {
    return os::ReadFile(path, 0).has_value();
}

}  // namespace

LogWriter::LogWriter(std::string_view fileName, std::string policyKey, std::string policyValue)
    : m_policy(std::move(policyKey), std::move(policyValue)) {
    DecodeSwitches();
    PrepareLogFile(fileName);
    if (!m_switches.UserLog) {
        Write(Format(">>> Start of Logging, AlwaysLog: %s, LogOnError:%s, UserLog:%s, AppendLog:%s",
                     TrueOrFalse(m_switches.AlwaysLog), TrueOrFalse(m_switches.LogOnError),
                     TrueOrFalse(m_switches.UserLog), TrueOrFalse(m_switches.AppendLog)));
    }
}

void LogWriter::DecodeSwitches() {
    if (uint32_t policy = 0; ReadPolicy(policy) == 0) {
        m_switches = {.active = (policy & 0x0F) != 0,
                      .AlwaysLog = Bit(policy, 0),
                      .LogOnError = Bit(policy, 1),
                      .LogBit4 = Bit(policy, 2),
                      .UserLog = Bit(policy, 3),
                      .AppendLog = Bit(policy, 4)};
    }
}

void LogWriter::PrepareLogFile(std::string_view fileName) {
    const std::string appData = UserAppDataFolder();
    const std::string folder = os::JoinPath(appData, "zvkLog");
    if (appData.empty() || !os::CreateFolders(folder))
        return;
    m_path = os::JoinPath(folder, fileName);
    if (m_switches.active && !(m_switches.AppendLog && os::PathExists(m_path)))
        os::WriteFileAtomically(m_path, "");
}

void LogWriter::Write(std::string_view message) {
    if (!m_switches.active)
        return;
    const std::lock_guard lock{m_mutex};
    if (const auto file = os::AppendFile::Open(m_path))
        file->Append(std::string{IsEmptyFile(m_path) ? kByteOrderMark : ""} + Line(message));
}

}  // namespace trv::sysprobe
