/*
 * A background thread blocks in poll on an inotify descriptor and a stop eventfd and passes each
 * change to the listener. The destructor signals the eventfd and joins the thread, so no listener
 * call outlasts the object.
 */
#include "platform/posix/file_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>

namespace trv::os {

FileWatch::FileWatch(const std::string& folder, uint32_t changes, Listener listener)
    : m_listener(std::move(listener)),
      m_notifications(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)),
      m_stop(eventfd(0, EFD_CLOEXEC)) {
    // A failed inotify_init1 ends here too, and then no thread starts.
    if (inotify_add_watch(m_notifications.Get(), folder.c_str(), changes) >= 0)
        m_thread = std::thread{&FileWatch::Forward, this};
}

FileWatch::FileWatch(std::string fileName, Event& changed)
    : FileWatch(StandInPath(""), IN_CLOSE_WRITE | IN_MOVED_TO, [fileName, &changed](std::string_view name) {
          if (name.empty() || name == fileName)
              changed.Set();
      }) {}

FileWatch::~FileWatch() {
    eventfd_write(m_stop.Get(), 1);
    if (m_thread.joinable())
        m_thread.join();
}

void FileWatch::Forward() const {
    pollfd waits[] = {{m_stop.Get(), POLLIN, 0}, {m_notifications.Get(), POLLIN, 0}};
    // A poll that fails, as on a signal, enters the body, where the non-blocking read finds
    // nothing and the loop polls again.
    while (poll(waits, 2, -1) < 0 || !waits[0].revents) {
        alignas(inotify_event) char buffer[4096];
        const ssize_t size = read(m_notifications.Get(), buffer, sizeof buffer);
        for (ssize_t at = 0; at < size;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (!(event->mask & IN_ISDIR))
                m_listener(event->len ? event->name : "");
            // Records vary in length: a 16-byte header with a padded name of 16 puts the next one
            // 32 bytes on.
            at += static_cast<ssize_t>(sizeof *event + event->len);
        }
    }
}

}  // namespace trv::os
