#pragma once

#include <thread>

#include "platform/event.h"
#include "platform/posix/stand_in.h"

namespace trv::os {

/// Sets an event whenever a file in the stand-in PC's top folder is written or replaced.
class FileWatch {
public:
    /// `changed` must outlive the watch.
    FileWatch(std::string fileName, Event& changed);
    ~FileWatch();

    bool IsWatching() const { return m_thread.joinable(); }

private:
    void Forward(Event& changed) const;

    std::string m_fileName;
    FileDescriptor m_notifications;
    FileDescriptor m_stop;
    std::thread m_thread;
};

}  // namespace trv::os
