#pragma once

// Files and folders. Paths are UTF-8; after a failure LastError() tells why.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace trv::os {

std::string JoinPath(std::string_view folder, std::string_view name);
/// Everything before the last separator.
std::string FolderOf(std::string_view path);

/// The folder of the running program.
std::string ProgramFolder();
/// The folder of the program or shared library that this code is linked into.
std::string ModuleFolder();
/// Application data shared by all users; empty when it is unknown.
std::string CommonAppDataFolder();

/// Whether the path means the same whatever the current drive and folder are.
bool IsFullPath(std::string_view path);
/// False for a path that leads to another machine, or names a device or a pipe of Windows.
bool IsLocalPath(const std::string& path);

bool PathExists(const std::string& path);
bool CreateFolders(const std::string& path);
bool RemoveFile(const std::string& path);
/// Windows does not remove a file that is marked read-only. False only when the mark stays.
bool ClearReadOnly(const std::string& path);

/// Nothing unless the path is a regular file of at most `maxBytes` that could be read whole.
std::optional<std::string> ReadFile(const std::string& path, size_t maxBytes = size_t{64} << 20);

enum class FileAccess { Everyone, AdministratorsOnly };

/// How far a replacement of a file's content came. The file has changed only when `replaced` is set.
struct Replacement {
    bool opened = false;  ///< The file that takes the new content aside could be made.
    size_t written = 0;   ///< Bytes of the content that went into it.
    bool replaced = false;
};

/// Replaces the file in one step: after a failure or a crash it has either the old content or the new.
Replacement ReplaceFileContent(const std::string& path, std::string_view content,
                               FileAccess access = FileAccess::Everyone);
inline bool WriteFileAtomically(const std::string& path, std::string_view content,
                                FileAccess access = FileAccess::Everyone) {
    return ReplaceFileContent(path, content, access).replaced;
}

/// A file that is only added to, possibly by several processes.
class AppendFile {
public:
    /// Whether other processes may write to the file while it is open. The stand-in PC locks nothing.
    enum Sharing { SharedWrites, OnlyThisWriter };
    /// Creates the file when it is missing. Null on failure.
    static std::unique_ptr<AppendFile> Open(const std::string& path, Sharing sharing = SharedWrites);
    virtual ~AppendFile() = default;
    virtual bool Append(std::string_view content) = 0;
    /// Returns when what was appended is on the disk.
    virtual bool Commit() = 0;
};

}  // namespace trv::os
