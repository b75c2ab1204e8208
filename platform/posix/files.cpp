#include "platform/files.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/posix/stand_in.h"

namespace trv::os {
namespace {

std::string RealPath(const char* path) {
    char resolved[PATH_MAX];
    return realpath(path, resolved) ? resolved : "";
}

class PosixAppendFile final : public AppendFile {
public:
    explicit PosixAppendFile(FileDescriptor file) : m_file(std::move(file)) {}
    bool Append(std::string_view content) override { return WriteAll(m_file.Get(), content); }
    bool Commit() override { return fsync(m_file.Get()) == 0; }

private:
    FileDescriptor m_file;
};

}  // namespace

std::string StandInPath(std::string_view name) {
    const char* root = std::getenv("TRELVANE_ROOT");
    return root && *root ? JoinPath(root, name) : "";
}

bool WriteAll(int descriptor, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = write(descriptor, content.data(), content.size());
        if (written < 0 && errno != EINTR)
            return false;
        content.remove_prefix(written < 0 ? 0 : written);
    }
    return true;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    return std::string{folder}.append(folder.ends_with('/') ? "" : "/").append(name);
}

std::string FolderOf(std::string_view path) {
    const size_t separator = path.rfind('/');
    return std::string{path.substr(0, separator == path.npos ? 0 : separator)};
}

std::string ProgramFolder() {
    return FolderOf(RealPath("/proc/self/exe"));
}

std::string ModuleFolder() {
    Dl_info info{};
    link_map* module = nullptr;
    dladdr1(reinterpret_cast<void*>(&ModuleFolder), &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP);
    return module && *module->l_name ? FolderOf(RealPath(module->l_name)) : ProgramFolder();
}

std::string CommonAppDataFolder() {
    return StandInPath("ProgramData");
}

bool IsFullPath(std::string_view path) {
    return path.starts_with('/');
}

bool IsLocalPath(const std::string& path) {
    return !path.starts_with("//");
}

bool PathExists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

bool CreateFolders(const std::string& path) {
    if (const std::string parent = FolderOf(path); !parent.empty() && !PathExists(parent))
        CreateFolders(parent);
    struct stat status {};
    return mkdir(path.c_str(), 0755) == 0 || (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode));
}

bool RemoveFile(const std::string& path) {
    return unlink(path.c_str()) == 0;
}

bool ClearReadOnly(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) != 0 || (status.st_mode & S_IWUSR) ||
           chmod(path.c_str(), status.st_mode | S_IWUSR) == 0;
}

std::optional<std::string> ReadFile(const std::string& path, size_t maxBytes) {
    // Without O_NONBLOCK, a path that names a FIFO would hang the caller.
    const FileDescriptor file{open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    struct stat status {};
    if (!file || !StatusToRead(file.Get(), maxBytes, status))
        return std::nullopt;
    return ReadWhole(file.Get(), status);
}

bool StatusToRead(int descriptor, size_t maxBytes, struct stat& status) {
    if (fstat(descriptor, &status) != 0)
        return false;
    if (!S_ISREG(status.st_mode) || static_cast<size_t>(status.st_size) > maxBytes) {
        errno = S_ISREG(status.st_mode) ? EFBIG : EINVAL;
        return false;
    }
    return true;
}

std::optional<std::string> ReadWhole(int descriptor, const struct stat& status) {
    std::string content(status.st_size, '\0');
    const ssize_t count = read(descriptor, content.data(), content.size());
    if (count != status.st_size)
        return std::nullopt;
    return content;
}

Replacement ReplaceFileContent(const std::string& path, std::string_view content, FileAccess access) {
    Replacement done;
    if (path.empty()) {
        errno = ENOENT;
        return done;
    }
    const std::string aside = path + ".tmp";
    unlink(aside.c_str());
    const mode_t mode = access == FileAccess::Everyone ? 0644 : 0600;
    const FileDescriptor file{open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode)};
    if (!file)
        return done;
    done.opened = true;
    for (std::string_view rest = content; !rest.empty();) {
        const ssize_t written = write(file.Get(), rest.data(), rest.size());
        if (written < 0 && errno != EINTR)
            break;
        rest.remove_prefix(written < 0 ? 0 : written);
        done.written += written < 0 ? 0 : written;
    }
    done.replaced =
        done.written == content.size() && fsync(file.Get()) == 0 && rename(aside.c_str(), path.c_str()) == 0;
    if (done.replaced)
        return done;

    const int error = errno;
    unlink(aside.c_str());
    errno = error;
    return done;
}

std::unique_ptr<AppendFile> AppendFile::Open(const std::string& path, Sharing) {
    FileDescriptor file{open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644)};
    return file ? std::make_unique<PosixAppendFile>(std::move(file)) : nullptr;
}

}  // namespace trv::os
