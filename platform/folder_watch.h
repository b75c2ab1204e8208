#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/event.h"

namespace trv::os {

/// Tells of files that appear in a folder, leave it or are renamed; not of their content, nor of subfolders.
/// One thread has to create, use and destroy it.
class FolderWatch {
public:
    /// Null on failure. `changed` is set when there are names to take, and must outlive the watch.
    static std::unique_ptr<FolderWatch> Open(const std::string& folder, Event& changed);
    virtual ~FolderWatch() = default;

    /// The names since the last call; an empty one stands for more than the system could keep. Nothing when
    /// the folder cannot be watched any longer.
    virtual std::optional<std::vector<std::string>> TakeNames() = 0;
};

}  // namespace trv::os
