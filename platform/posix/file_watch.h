#pragma once

#include <functional>
#include <thread>

#include "platform/event.h"
#include "platform/posix/stand_in.h"

namespace trv::os {

/// Watches the files of one folder from a thread of its own.
class FileWatch {
public:
    /// The name is empty when changes were lost.
    using Listener = std::function<void(std::string_view fileName)>;

    /// `changes` is a mask of inotify.
    FileWatch(const std::string& folder, uint32_t changes, Listener listener);
    /// Sets `changed`, which must outlive the watch, whenever this file in the stand-in PC's top folder is
    /// written or replaced.
    FileWatch(std::string fileName, Event& changed);
    ~FileWatch();

    bool IsWatching() const { return m_thread.joinable(); }

private:
    void Forward() const;

    Listener m_listener;
    FileDescriptor m_notifications;
    FileDescriptor m_stop;
    std::thread m_thread;
};

}  // namespace trv::os
