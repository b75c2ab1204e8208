#pragma once

// The judgement of the rights once they have been read, which the tests give descriptors of their own, and the
// folders on the way to a file, held while it is used.

#include "platform/windows/win32.h"

#include <optional>
#include <string>
#include <vector>

namespace trv::os {

/// What of a file or folder has to be out of other accounts' reach.
enum class Reach {
    /// What is used itself: its content, its rights and its place.
    Whole,
    /// A folder on the way to it: its rights and the places of its entries, since whoever may rename an entry
    /// may put another in its place. Adding entries beside them changes nothing on the way.
    Way,
};

/// Reads the owner and the access list of an open file or folder into `descriptor`: the system's error, or 0.
DWORD ReadRights(HANDLE handle, LocalMemory& descriptor);

/// Nothing when only the trusted accounts (platform/file_rights.h) can change what the descriptor guards;
/// otherwise why others can ("is owned by S-1-5-21-...-1001"), for a descriptor that holds an owner and an
/// access list.
std::optional<std::string> WhyOthersMayChange(PSECURITY_DESCRIPTOR descriptor, Reach reach = Reach::Whole);

/// The folders from the drive root down to an open file or folder, each open so that nobody may rename or
/// delete it while this is kept.
struct HeldWay {
    std::vector<Handle> folders;
    /// The full path of the file or folder, links resolved, as the system's calls take it.
    std::wstring path;
    /// When others could change one of the folders, or it is no folder: which, and why, as the end of a
    /// sentence that begins with the folder ("lets S-1-1-0 write to it"), and whether it is the one right
    /// above. No folder when the target is not on a drive of this PC.
    std::wstring folder;
    std::string why;
    bool isParent = false;
    /// When a folder could not be opened or examined: the system's error.
    DWORD error = 0;
};

/// Holds and judges the folders above `target`, found through its final path (`given`, where the system cannot
/// say, as before Vista): `parent` is what the folder right above has to keep out of reach, and the others are
/// folders on the way. Nothing in `why` and no `error` when they are all out of others' reach.
HeldWay HoldTheWay(HANDLE target, const std::wstring& given, Reach parent);

/// Whether the open file is the one that the path names now.
bool IsAt(HANDLE file, const std::wstring& path);

}  // namespace trv::os
