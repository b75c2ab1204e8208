#include "platform/client_identity.h"

#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/posix/stand_in.h"

namespace trv::os {
namespace {

// The kernel's table shows an address as the hexadecimal of its 32 bits in memory order.
std::string TableAddress(uint32_t address, uint16_t port) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X:%04X", htonl(address), port);
    return text;
}

constexpr char kEstablished[] = "01";

/// The owner of the connected socket whose local end is the client's and whose far end is the service's.
std::optional<uid_t> OwnerOf(const LoopbackConnection& connection) {
    const std::string local = TableAddress(connection.clientAddress, connection.clientPort);
    const std::string remote = TableAddress(connection.serviceAddress, connection.servicePort);
    std::ifstream table{"/proc/net/tcp"};
    std::string line;
    std::getline(table, line);  // the column names
    while (std::getline(table, line)) {
        std::istringstream row{line};
        std::string slot, localColumn, remoteColumn, state, queues, timer, retransmits;
        uid_t uid = 0;
        if (!(row >> slot >> localColumn >> remoteColumn >> state >> queues >> timer >> retransmits >> uid))
            continue;
        // A closed connection's row may stay a while, in TIME_WAIT, where the kernel shows root as its owner.
        if (localColumn == local && remoteColumn == remote && state == kEstablished)
            return uid;
    }
    return std::nullopt;
}

// Raw calls: the C library's setgroups() changes every thread of the process, the kernel's only this one.
bool SetThreadGroups(const std::vector<gid_t>& groups) {
#ifdef SYS_setgroups32
    return syscall(SYS_setgroups32, groups.size(), groups.data()) == 0;
#else
    return syscall(SYS_setgroups, groups.size(), groups.data()) == 0;
#endif
}

// Both calls return the value before; an id that no one can have changes nothing and so reads it.
uid_t FileUid() {
    return static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1)));
}
gid_t FileGid() {
    return static_cast<gid_t>(setfsgid(static_cast<gid_t>(-1)));
}

/// The file-system rights of a user on this thread while it exists.
class ThreadFileRights {
public:
    explicit ThreadFileRights(uid_t uid) : m_uid(FileUid()), m_gid(FileGid()) {
        // Another program of the same user gets nothing that it lacks.
        if (uid == m_uid && uid == geteuid()) {
            m_taken = true;
            return;
        }
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* user = nullptr;
        if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &user) != 0 || !user)
            return;
        int count = 64;
        std::vector<gid_t> groups(count);
        if (getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) {
            groups.resize(count);
            if (getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0)
                return;
        }
        groups.resize(count);

        const int saved = getgroups(0, nullptr);
        m_groups.resize(saved < 0 ? 0 : saved);
        if (saved < 0 || getgroups(saved, m_groups.data()) != saved)
            return;
        // Only a privileged service may change the groups; one that may not has changed nothing to restore.
        if (!SetThreadGroups(groups))
            return;
        m_switched = true;
        setfsgid(user->pw_gid);
        setfsuid(uid);
        m_taken = FileGid() == user->pw_gid && FileUid() == uid;
    }
    ThreadFileRights(const ThreadFileRights&) = delete;
    ThreadFileRights& operator=(const ThreadFileRights&) = delete;
    ~ThreadFileRights() {
        if (!m_switched)
            return;
        setfsuid(m_uid);
        setfsgid(m_gid);
        // The thread would go on with rights that are not the service's.
        if (FileUid() != m_uid || FileGid() != m_gid || !SetThreadGroups(m_groups))
            std::abort();
    }

    explicit operator bool() const { return m_taken; }

private:
    uid_t m_uid;
    gid_t m_gid;
    std::vector<gid_t> m_groups;
    bool m_switched = false;
    bool m_taken = false;
};

ClientFileStatus FailureOf(int folder, const std::string& name) {
    struct stat status {};
    if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode))
        return ClientFileStatus::NotAFile;
    return ClientFileStatus::NotFound;
}

/// Opens the path one name at a time, so that no symbolic link on the way is followed.
ClientFileStatus OpenWithoutLinks(const std::string& path, FileDescriptor& file) {
    std::vector<std::string> names;
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        end = end == path.npos ? path.size() : end;
        if (end > start)
            names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    if (names.empty())
        return path.empty() ? ClientFileStatus::NotFound : ClientFileStatus::NotAFile;

    FileDescriptor folder{open(path.starts_with('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC)};
    for (size_t i = 0; folder && i + 1 < names.size(); ++i) {
        FileDescriptor next{
            openat(folder.Get(), names[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
        if (!next)
            return FailureOf(folder.Get(), names[i]);
        folder = std::move(next);
    }
    if (!folder)
        return ClientFileStatus::NotFound;
    // Without O_NONBLOCK, a path that names a FIFO would hang the caller.
    file = FileDescriptor{
        openat(folder.Get(), names.back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    return file ? ClientFileStatus::Read : FailureOf(folder.Get(), names.back());
}

}  // namespace

ClientFile ReadFileAsClient(const LoopbackConnection& connection, const std::string& path, size_t maxBytes) {
    ClientFile result;
    if (path.starts_with("//")) {
        result.status = ClientFileStatus::NotLocal;
        return result;
    }
    const std::optional<uid_t> owner = OwnerOf(connection);
    if (!owner) {
        result.status = ClientFileStatus::UnknownClient;
        return result;
    }
    FileDescriptor file;
    {
        const ThreadFileRights rights{*owner};
        if (!rights) {
            result.status = ClientFileStatus::UnknownClient;
            return result;
        }
        result.status = OpenWithoutLinks(path, file);
    }
    if (result.status != ClientFileStatus::Read)
        return result;

    struct stat status {};
    if (fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        result.status = ClientFileStatus::NotAFile;
        return result;
    }
    if (static_cast<size_t>(status.st_size) > maxBytes) {
        result.status = ClientFileStatus::TooLarge;
        return result;
    }
    result.content.resize(status.st_size);
    if (read(file.Get(), result.content.data(), result.content.size()) != status.st_size) {
        result.status = ClientFileStatus::NotFound;
        result.content.clear();
    }
    return result;
}

}  // namespace trv::os
