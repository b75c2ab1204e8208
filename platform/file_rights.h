#pragma once

// Who may change a file or a folder. The service runs with the system's rights, so what it loads or writes
// into has to be out of other users' reach. Trusted are the system, the administrators (with Windows' own
// installer account) and the account that this process runs as, which is the system for the service; on the
// stand-in PC, root and this process's user.

#include <cstddef>
#include <optional>
#include <string>

namespace trv::os {

/// How MakeTrustedFolder() went.
struct TrustedFolder {
    bool usable = false;
    /// When the folder was there already and is not used: why, as the end of a sentence that
    /// begins with the path ("is owned by S-1-5-21-...-1001").
    std::string refusal;
    /// When the folder was there already, a trusted account owns it and others could change it: why they could
    /// (as for the refusal). It now has the rights of a new one.
    std::string repaired;
};

/// Makes the folder, whose parent has to exist, with rights for the system and the administrators only (and the
/// files that are made in it inherit them; on the stand-in PC, for this process's user only). Its parent and
/// every folder above are judged as LoadTrustedLibrary() judges them. One that is there already is used only
/// when it is a folder of its own, not a link or reparse point, and one of the trusted accounts owns it; when
/// others could change it, it is given the rights of a new one first.
TrustedFolder MakeTrustedFolder(const std::string& path);

/// Reads the file as ReadFile() does, but only when it is no link or reparse point and only the trusted
/// accounts can change it: the file that is judged is the one that is read. Otherwise nothing, and `why` says
/// why others can change it, as for a folder's refusal (empty when the file could not be read at all).
std::optional<std::string> ReadTrustedFile(const std::string& path, size_t maxBytes, std::string& why);

}  // namespace trv::os
