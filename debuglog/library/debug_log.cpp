#include "debuglog/library/debug_log.h"

#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/product_settings.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/unique.h"

namespace trv {
namespace {

enum Output : uint32_t { kToFile = 1, kToSharedLog = 2, kToDebugger = 4 };

constexpr uint32_t kMutexWaitMs = 400;
constexpr size_t kMaxHeader = 199;
/// What a line needs beyond its message: the longest header, CR, LF and NUL.
constexpr size_t kLineOverhead = kMaxHeader + 3;
constexpr size_t kMaxLineWithoutSharedLog = 1000;

/// The shared log is a count of used bytes, then lines that each end with a NUL.
constexpr size_t kSharedLogSize = 1 << 20;
constexpr size_t kSharedLogCapacity = kSharedLogSize - sizeof(uint32_t);

volatile uint32_t& UsedBytes(uint8_t* view) {
    return *reinterpret_cast<volatile uint32_t*>(view);
}

void Unlock(os::NamedMutex* mutex) {
    mutex->Unlock();
}

void ReportMissingRights(const char* what) {
    std::printf(what, os::LastError());
    std::printf("Try run as an Administrator.\n");
}

/// An entry is one line: a CR or LF in the message, such as the end of an AT text, is written as a backslash
/// followed by "r" or "n".
std::string OneLine(std::string_view message) {
    std::string line;
    line.reserve(message.size());
    for (const char c : message) {
        if (c == '\r')
            line += "\\r";
        else if (c == '\n')
            line += "\\n";
        else
            line += c;
    }
    return line;
}

}  // namespace

DebugLog::DebugLog() {
    uint32_t outputs = 0;
    uint32_t levels = 0;
    os::ReadRegistry(os::kProductKey, setting::Nbx_DbgLogEn.name, outputs);
    os::ReadRegistry(os::kProductKey, setting::Nbx_DbgLogLevel.name, levels);

    std::u16string path;
    if ((outputs & kToFile) &&
        os::ReadRegistry(os::kProductKey, setting::Nbx_DbgLogFile.name, path,
                         setting::Nbx_DbgLogFile.maxBytes) &&
        !path.empty()) {
        m_file = os::AppendFile::Open(ToUtf8(path));
        if (!m_file)
            std::printf("Failed to create log file (%d)\n", os::LastError());
    }
    if ((outputs & kToSharedLog) && !OpenSharedLog())
        return;

    m_mutex = os::NamedMutex::Open("Global\\NbxDebugMutex");
    if (!m_mutex) {
        ReportMissingRights("Could not create/open mutex (%d)\n");
        return;
    }
    if (m_view)
        UsedBytes(m_view) = 0;
    m_toDebugger = outputs & kToDebugger;
    m_levels = m_file || m_view || m_toDebugger ? levels : 0;
}

bool DebugLog::OpenSharedLog() {
    m_sharedLog = os::SharedMemory::Open("Global\\TrelvaneLog", kSharedLogSize);
    if (!m_sharedLog)
        ReportMissingRights("Could not create file mapping object (%d).\n");
    else if (m_view = m_sharedLog->Map(); !m_view)
        ReportMissingRights("Could not map view of file (%d).\n");
    return m_view != nullptr;
}

void DebugLog::Write(int level, int component, std::string_view function, std::string_view text) {
    if (!Wants(level))
        return;
    // Which texts are written is decided on the text as it came, so that a line end in it costs no entry; the
    // shared log's room is measured on what is written.
    if (text.size() + kLineOverhead > (m_view ? kSharedLogCapacity : kMaxLineWithoutSharedLog))
        return;
    const std::string message = OneLine(text);
    if (!m_mutex->Lock(kMutexWaitMs))
        return;
    const os::Unique<os::NamedMutex*, Unlock> unlock{m_mutex.get()};

    const os::LocalTime now = os::Now();
    std::string line = Format("%02d:%02d:%02d.%03d\t%04X/%04X\t%d\t%d\t%s", now.hour, now.minute, now.second,
                              now.millisecond, os::ProcessId(), os::ThreadId(), level, component, function);
    line.resize(std::min(line.size(), kMaxHeader - 1));
    line.append("\t").append(message);

    if (m_view)
        AppendToSharedLog(line, message.size());
    line += "\r\n";
    if (m_file)
        m_file->Append(line);
    if (m_toDebugger)
        os::WriteToDebugger(line);
}

void DebugLog::AppendToSharedLog(std::string_view line, size_t messageSize) {
    // Any user can write the count, so it is read once and not trusted.
    const size_t used = UsedBytes(m_view);
    if (used > kSharedLogCapacity || kSharedLogCapacity - used < messageSize + kLineOverhead)
        return;
    uint8_t* place = m_view + sizeof(uint32_t) + used;
    std::memcpy(place, line.data(), line.size());
    place[line.size()] = 0;
    UsedBytes(m_view) = static_cast<uint32_t>(used + line.size() + 1);
}

}  // namespace trv
