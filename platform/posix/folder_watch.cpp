#include "platform/folder_watch.h"

#include <sys/inotify.h>

#include <mutex>

#include "platform/posix/file_watch.h"

namespace trv::os {
namespace {

class PosixFolderWatch final : public FolderWatch {
public:
    PosixFolderWatch(const std::string& folder, Event& changed)
        : m_watch(folder, IN_CREATE | IN_DELETE | IN_MOVE, [this, &changed](std::string_view name) {
              const std::lock_guard lock{m_mutex};
              m_names.emplace_back(name);
              changed.Set();
          }) {}

    bool IsWatching() const { return m_watch.IsWatching(); }

    std::optional<std::vector<std::string>> TakeNames() override {
        const std::lock_guard lock{m_mutex};
        return std::exchange(m_names, {});
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_names;
    FileWatch m_watch;
};

}  // namespace

std::unique_ptr<FolderWatch> FolderWatch::Open(const std::string& folder, Event& changed) {
    auto watch = std::make_unique<PosixFolderWatch>(folder, changed);
    return watch->IsWatching() ? std::move(watch) : nullptr;
}

}  // namespace trv::os
