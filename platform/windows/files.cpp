/*
 * Finds folders, tests and creates paths, and reads, replaces and appends to files through the
 * Win32 calls. Paths come in as UTF-8 and are widened just before each system call. Failures come
 * back as false, an empty text, an empty optional or a null pointer, with the details left in the
 * thread's last error. Replacing goes through a second file beside the target, so that a reader
 * finds either the old content or the new one, while appending works on one handle kept open
 * between writes.
 */
#include "platform/files.h"

#include "platform/windows/win32.h"

#include <shlobj.h>

namespace trv::os {
namespace {

std::string FolderOfModule(HMODULE module) {
    // 32768 units hold the longest path that Windows can form. The call returns the length without
    // the terminator, or 0 on failure, which leaves the path, and so the folder, empty.
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size())));
    return FolderOf(WideToUtf8(path));
}

// A short write counts as a failure, although the bytes that did get written stay in the file. The
// content has to be under 4 GB, since its size is passed as a DWORD.
bool WriteAll(const Handle& file, std::string_view content) {
    DWORD written = 0;
    return ::WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
           written == content.size();
}

class WindowsAppendFile final : public AppendFile {
public:
    explicit WindowsAppendFile(Handle file) : m_file(std::move(file)) {}
    bool Append(std::string_view content) override {
        // Another process may have lengthened the file since the last write, so the end is looked
        // up each time; without this its lines would be overwritten.
        return SetFilePointerEx(m_file.Get(), {}, nullptr, FILE_END) && WriteAll(m_file, content);
    }
    bool Commit() override { return FlushFileBuffers(m_file.Get()); }

private:
    Handle m_file;
};

}  // namespace

std::string JoinPath(std::string_view folder, std::string_view name) {
    // Puts in a backslash unless the folder ends with one: "C:\" and "a" give "C:\a", and "C:\b"
    // and "a" give "C:\b\a".
    return std::string{folder}.append(folder.ends_with('\\') ? "" : "\\").append(name);
}

std::string FolderOf(std::string_view path) {
    // The separator itself is dropped: "C:\a\b.txt" gives "C:\a", but "C:\a" gives "C:" without a
    // backslash. A bare name gives an empty text.
    const size_t separator = path.find_last_of("\\/");
    return std::string{path.substr(0, separator == path.npos ? 0 : separator)};
}

std::string ProgramFolder() {
    return FolderOfModule(nullptr);
}

std::string ModuleFolder() {
    return FolderOfModule(ThisModule());
}

std::string CommonAppDataFolder() {
    wchar_t path[MAX_PATH];
    const HRESULT result = SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path);
    return SUCCEEDED(result) ? WideToUtf8(path) : "";
}

bool IsFullPath(std::string_view path) {
    return path.starts_with("\\\\") ||
           (path.size() > 2 && path[1] == ':' && (path[2] == '\\' || path[2] == '/'));
}

bool IsLocalPath(const std::string& path) {
    // In full, the names of devices, such as "COM1", start with two backslashes as those of shares do.
    wchar_t full[MAX_PATH];
    const DWORD length = GetFullPathNameW(ToWide(path).c_str(), MAX_PATH, full, nullptr);
    // A length of 0 means failure, and one of MAX_PATH or more is the size that would have been
    // needed, with no usable text in the buffer. Both have to be turned away before the characters
    // are looked at.
    if (length < 3 || length >= MAX_PATH || full[1] != L':' || full[2] != L'\\')
        return false;
    // Cuts "C:\folder\file" down to "C:\", the root with its backslash that GetDriveTypeW expects.
    full[3] = L'\0';
    return GetDriveTypeW(full) != DRIVE_REMOTE;
}

bool PathExists(const std::string& path) {
    return GetFileAttributesW(ToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool CreateFolders(const std::string& path) {
    // Climbs until a parent exists, then creates downwards as the calls return. The result for the
    // parent is not needed: if it could not be created, creating this folder fails too.
    if (const std::string parent = FolderOf(path); !parent.empty() && !PathExists(parent))
        CreateFolders(parent);
    const std::wstring wide = ToWide(path);
    if (CreateDirectoryW(wide.c_str(), nullptr))
        return true;
    // Creating also fails when the folder is there already, which counts as success. A file of the
    // same name does not.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool RemoveFile(const std::string& path) {
    return DeleteFileW(ToWide(path).c_str());
}

// A path whose attributes cannot be read, such as a missing file, counts as success, since there
// is no flag to clear.
bool ClearReadOnly(const std::string& path) {
    const std::wstring wide = ToWide(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY) ||
           SetFileAttributesW(wide.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
}

std::optional<std::string> ReadFile(const std::string& path, size_t maxBytes) {
    // Anonymous: were the path a pipe, its server could otherwise act as this process.
    const Handle file = FileHandle(
        CreateFileW(ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, SECURITY_SQOS_PRESENT | SECURITY_ANONYMOUS, nullptr));
    if (!file)
        return std::nullopt;
    LARGE_INTEGER size{};
    // The type comes first, since a pipe or a device has no size to go by. Each of these refusals
    // reports the same error, in place of whatever the calls had set.
    if (GetFileType(file.Get()) != FILE_TYPE_DISK || !GetFileSizeEx(file.Get(), &size) ||
        static_cast<uint64_t>(size.QuadPart) > maxBytes) {
        SetLastError(ERROR_INVALID_DATA);
        return std::nullopt;
    }

    return ReadWhole(file.Get(), size.LowPart);
}

Replacement ReplaceFileContent(const std::string& path, std::string_view content, FileAccess access) {
    Replacement done;
    // Full access for the system and administrators; the P keeps out entries inherited from the
    // folder. With FileAccess::Everyone it is not applied, and the new file takes the folder's
    // defaults.
    Security administrators{L"D:P(A;;FA;;;SY)(A;;FA;;;BA)"};
    if (!administrators.Get())
        return done;
    const std::wstring target = ToWide(path);
    // The same folder means the same volume, which the move below needs, as it does not allow
    // copying.
    const std::wstring aside = target + L".tmp";
    // A file that exists already would keep its own security.
    DeleteFileW(aside.c_str());
    Handle file = FileHandle(CreateFileW(aside.c_str(), GENERIC_WRITE, 0,
                                         access == FileAccess::Everyone ? nullptr : administrators.Get(),
                                         CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return done;
    done.opened = true;
    DWORD written = 0;
    const bool wrote =
        ::WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    done.written = written;
    const bool flushed = wrote && written == content.size() && FlushFileBuffers(file.Get());
    // The file was opened without sharing, so it could not be renamed while this handle is open.
    // The flush before it puts the content on the disk before the name points to it.
    file.Reset();
    done.replaced = flushed && MoveFileExW(aside.c_str(), target.c_str(),
                                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (done.replaced)
        return done;

    // Deleting the leftover would overwrite the error that the caller is to see.
    const DWORD error = GetLastError();
    DeleteFileW(aside.c_str());
    SetLastError(error);
    return done;
}

std::unique_ptr<AppendFile> AppendFile::Open(const std::string& path, Sharing sharing) {
    // Logs are written by several processes at once, under a mutex of their own.
    const DWORD share = sharing == SharedWrites ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ;
    Handle file = FileHandle(CreateFileW(ToWide(path).c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file ? std::make_unique<WindowsAppendFile>(std::move(file)) : nullptr;
}

}  // namespace trv::os
