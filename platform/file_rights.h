#pragma once

// Who may change a file or a folder. The service runs with the system's rights, so what it loads or writes
// into has to be out of other users' reach. Trusted are the system, the administrators (with Windows' own
// installer account) and the account that this process runs as, which is the system for the service; on the
// stand-in PC, root and this process's user.

#include <optional>
#include <string>

namespace trv::os {

/// What a link or reparse point at the path itself means to a check.
enum class LinkAtPath {
    /// Checks what it leads to: right for a folder, which is then the one that is checked.
    Follow,
    /// Refuses it: what it leads to lies in a folder that was not checked.
    Refuse,
};

/// Nothing when only the trusted accounts can change the file or folder at the path, or its rights; otherwise
/// why others can, as the end of a sentence that begins with the path ("is owned by S-1-5-21-...-1001").
std::optional<std::string> WhyOthersMayChange(const std::string& path, LinkAtPath link);

/// How MakeTrustedFolder() went.
struct TrustedFolder {
    bool usable = false;
    /// When the folder was there already and is not used: why, as for WhyOthersMayChange().
    std::string refusal;
    /// When the folder was there already, a trusted account owns it and others could change it: why they could
    /// (as for WhyOthersMayChange()). It now has the rights of a new one.
    std::string repaired;
};

/// Makes the folder, whose parent has to exist, with rights for the system and the administrators only (and the
/// files that are made in it inherit them; on the stand-in PC, for this process's user only). One that is there
/// already is used only when it is a folder of its own, not a link or reparse point, and one of the trusted
/// accounts owns it.
TrustedFolder MakeTrustedFolder(const std::string& path);

}  // namespace trv::os
