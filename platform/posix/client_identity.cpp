#include "platform/client_identity.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <linux/openat2.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <algorithm>
#include <array>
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

struct TableRow {
    std::string local, remote, state;
    uid_t uid = 0;
    uint64_t inode = 0;
};

/// The first row of the kernel's table that `matches`.
template <class Match>
std::optional<TableRow> FindRow(Match matches) {
    std::ifstream table{"/proc/net/tcp"};
    std::string line;
    std::getline(table, line);  // the column names
    while (std::getline(table, line)) {
        std::istringstream columns{line};
        TableRow row;
        std::string slot, queues, timer, retransmits, timeout;
        if ((columns >> slot >> row.local >> row.remote >> row.state >> queues >> timer >> retransmits >>
             row.uid >> timeout >> row.inode) &&
            matches(row))
            return row;
    }
    return std::nullopt;
}

/// The owner of the connected socket whose local end is the client's and whose far end is the service's.
std::optional<uid_t> OwnerOf(const LoopbackConnection& connection) {
    const std::string client = TableAddress(connection.clientAddress, connection.clientPort);
    const std::string service = TableAddress(connection.serviceAddress, connection.servicePort);
    // A closed connection's row may stay a while, in TIME_WAIT, where the kernel shows root as its owner.
    const std::optional<TableRow> owner = FindRow([&](const TableRow& row) {
        return row.local == client && row.remote == service && row.state == kEstablished;
    });
    if (!owner || connection.serviceSocket == 0)
        return std::nullopt;
    // Then the service's socket, which held the ends from when it was taken until now, and so at the look-up:
    // no other program's connection can have had them meanwhile.
    const bool stands = FindRow([&](const TableRow& row) {
                            return row.inode == connection.serviceSocket && row.local == service &&
                                   row.remote == client && row.state == kEstablished;
                        }).has_value();
    return stands ? owner->uid : std::optional<uid_t>{};
}

// Raw calls: the C library's setgroups() changes every thread of the process, the kernel's only this one.
bool SetThreadGroups(const std::vector<gid_t>& groups) {
#ifdef SYS_setgroups32
    return syscall(SYS_setgroups32, groups.size(), groups.data()) == 0;
#else
    return syscall(SYS_setgroups, groups.size(), groups.data()) == 0;
#endif
}

/// The calling thread's capabilities; the kernel's calls with pid 0 read and change this thread's alone.
struct Capabilities {
    std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> sets{};

    static std::optional<Capabilities> OfThread() {
        __user_cap_header_struct header{.version = _LINUX_CAPABILITY_VERSION_3, .pid = 0};
        Capabilities capabilities;
        if (syscall(SYS_capget, &header, capabilities.sets.data()) != 0)
            return std::nullopt;
        return capabilities;
    }
    bool SetOnThread() const {
        __user_cap_header_struct header{.version = _LINUX_CAPABILITY_VERSION_3, .pid = 0};
        return syscall(SYS_capset, &header, sets.data()) == 0;
    }
    bool operator==(const Capabilities& other) const {
        return std::ranges::equal(sets, other.sets, [](const auto& one, const auto& another) {
            return one.effective == another.effective && one.permitted == another.permitted &&
                   one.inheritable == another.inheritable;
        });
    }
};

// Both calls return the value before; an id that no one can have changes nothing and so reads it.
uid_t FileUid() {
    return static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1)));
}
gid_t FileGid() {
    return static_cast<gid_t>(setfsgid(static_cast<gid_t>(-1)));
}

/// The file-system rights of a user on this thread while it exists, and no capability: the file-system ids
/// alone shed only the capabilities that concern files, and the others still open more than the user could,
/// such as the whole of a device's configuration in /sys.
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
        const std::optional<Capabilities> capabilities = Capabilities::OfThread();
        if (!capabilities)
            return;
        m_capabilities = *capabilities;
        // Only a privileged service may change the groups; one that may not has changed nothing to restore.
        if (!SetThreadGroups(groups))
            return;
        m_switched = true;
        setfsgid(user->pw_gid);
        setfsuid(uid);
        // Last, since changing the ids takes capabilities; the permitted ones stay, to take them back with.
        Capabilities none = m_capabilities;
        for (__user_cap_data_struct& set : none.sets)
            set.effective = 0;
        m_taken = FileGid() == user->pw_gid && FileUid() == uid && none.SetOnThread();
    }
    ThreadFileRights(const ThreadFileRights&) = delete;
    ThreadFileRights& operator=(const ThreadFileRights&) = delete;
    ~ThreadFileRights() {
        if (!m_switched)
            return;
        // First, since changing the ids back takes capabilities.
        const bool restored = m_capabilities.SetOnThread();
        setfsuid(m_uid);
        setfsgid(m_gid);
        // The thread would go on with rights that are not the service's.
        if (!restored || FileUid() != m_uid || FileGid() != m_gid || !SetThreadGroups(m_groups) ||
            Capabilities::OfThread() != m_capabilities)
            std::abort();
    }

    explicit operator bool() const { return m_taken; }

private:
    uid_t m_uid;
    gid_t m_gid;
    std::vector<gid_t> m_groups;
    Capabilities m_capabilities;
    bool m_switched = false;
    bool m_taken = false;
};

/// Opens the path as the thread's rights allow, following symbolic links, which lead only where those rights
/// do, but not the kernel's own links in /proc: those of the service's process (/proc/self/fd/N and the like)
/// reach files through the service's descriptors, past folders that the client may not enter. A kernel that
/// cannot tell them apart (before Linux 5.6) serves no such file.
ClientFileStatus Open(const std::string& path, FileDescriptor& file) {
    // Without O_NONBLOCK, a path that names a FIFO would hang the caller.
    open_how how{.flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, .resolve = RESOLVE_NO_MAGICLINKS};
    file = FileDescriptor{static_cast<int>(syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how))};
    return file ? ClientFileStatus::Read : ClientFileStatus::NotFound;
}

}  // namespace

LoopbackConnection ConnectionOf(const Socket& accepted) {
    const SocketEnd peer = accepted.PeerEnd();
    const SocketEnd local = accepted.LocalEnd();
    struct stat status {};
    const bool named =
        fstat(static_cast<int>(accepted.NativeHandle()), &status) == 0 && S_ISSOCK(status.st_mode);
    return {.clientAddress = peer.address,
            .clientPort = peer.port,
            .serviceAddress = local.address,
            .servicePort = local.port,
            .serviceSocket = named ? static_cast<uint64_t>(status.st_ino) : 0};
}

ClientFile ReadFileAsClient(const LoopbackConnection& connection, const std::string& path, size_t maxBytes) {
    ClientFile result;
    if (path.starts_with("//")) {
        result.status = ClientFileStatus::NotLocal;
        return result;
    }
    // A path relative to the service's current folder, which the client's own folder is not: it would reach
    // files below it past folders above it that the client may not enter, as the kernel's links would.
    if (!path.starts_with('/'))
        return result;
    const std::optional<uid_t> owner = OwnerOf(connection);
    if (!owner) {
        result.status = ClientFileStatus::UnknownClient;
        return result;
    }
    // The read too, since some files (in /proc and /sys) judge the reader when it reads, not when it opens.
    const ThreadFileRights rights{*owner};
    if (!rights) {
        result.status = ClientFileStatus::UnknownClient;
        return result;
    }
    FileDescriptor file;
    result.status = Open(path, file);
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
    if (std::optional<std::string> content = ReadWhole(file.Get(), status))
        result.content = std::move(*content);
    else
        result.status = ClientFileStatus::NotFound;
    return result;
}

}  // namespace trv::os
