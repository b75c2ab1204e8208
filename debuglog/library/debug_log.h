#pragma once

#include <atomic>

#include "platform/files.h"
#include "platform/format.h"
#include "platform/ipc.h"

namespace trv {

/// The outputs of the log, as the settings stood when the object was made.
class DebugLog {
public:
    DebugLog();
    ~DebugLog() { m_levels = 0; }

    bool Wants(int level) const { return (level & m_levels.load(std::memory_order_relaxed)) != 0; }
    /// A CR or LF in the text is written as a backslash and "r" or "n", so that an entry stays one line.
    void Write(int level, int component, std::string_view function, std::string_view text);

private:
    bool OpenSharedLog();
    void AppendToSharedLog(std::string_view line, size_t messageSize);

    std::atomic<uint32_t> m_levels{0};
    bool m_toDebugger = false;
    std::unique_ptr<os::AppendFile> m_file;
    std::unique_ptr<os::SharedMemory> m_sharedLog;
    uint8_t* m_view = nullptr;
    std::unique_ptr<os::NamedMutex> m_mutex;
};

}  // namespace trv
