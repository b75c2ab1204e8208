#pragma once

// A path walked from the root one name at a time, each folder judged as it is opened, so that what is then
// opened in the last folder lies where none but the trusted accounts could have put it, and stays there.

#include <sys/stat.h>

#include <optional>
#include <string>

#include "platform/posix/stand_in.h"

namespace trv::os {

bool IsTrustedAccount(uid_t account);

/// Nothing when only the trusted accounts can change the file or folder, or its rights; otherwise why others
/// can ("is owned by user 1000"). A sticky folder lets others add entries, but change only their own: it
/// passes where `sticky` says so, and then its entries have to be the trusted accounts' own.
std::optional<std::string> WhyOthersMayChange(const struct stat& status, bool sticky);

/// The folder that holds the last name of a path, and how the way to it went.
struct TrustedWay {
    /// Opened as a path only (O_PATH), for the *at() calls.
    FileDescriptor folder;
    /// As the walk reached it, every link on the way resolved.
    std::string folderPath;
    std::string lastName;
    /// When a folder or link on the way could be changed by others: which one, and why.
    std::string distrusted;
    bool distrustedIsLink = false;
    bool distrustedIsLast = false;
    std::string why;
    /// When the walk failed: the system's error (ENOENT when a folder on the way is missing).
    int error = 0;
};

/// Each folder is opened inside the one before, and judged; a link on the way is followed only from a folder
/// so judged, and what it leads to is walked the same way (from the root again when it is absolute). The last
/// name is left for the caller to open inside `folder`, without following a link.
TrustedWay WalkTrustedWay(const std::string& path);

}  // namespace trv::os
