/*
 * Decides whether an account other than root and the process's own effective user could change
 * what a path leads to, and makes a folder or reads a file on those terms. WalkTrustedWay goes
 * from the root name by name, resolves links itself and hands back an open descriptor of the last
 * folder, with the last name not yet examined. MakeTrustedFolder works relative to that
 * descriptor, so the way is not looked up a second time. ReadTrustedFile opens its path directly
 * and judges the opened file by its descriptor.
 */
#include "platform/file_rights.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <vector>

#include "platform/format.h"
#include "platform/posix/trusted_path.h"

namespace trv::os {
namespace {

/// More than any real installation has; a loop of links ends here.
constexpr int kMaxLinks = 40;

// Reads errno, so it must run before another call can change it.
std::string Unexaminable() {
    return Format("cannot be examined (error %d)", errno);
}

// Empty names drop out, so "/a//b/" gives "a" and "b"; "." and ".." stay for the walk to resolve.
std::deque<std::string> NamesOf(const std::string& path) {
    std::deque<std::string> names;
    for (size_t start = 0; start <= path.size();) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (end > start)
            names.emplace_back(path, start, end - start);
        start = end + 1;
    }
    return names;
}

std::string Inside(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

}  // namespace

bool IsTrustedAccount(uid_t account) {
    return account == 0 || account == geteuid();
}

// A link's own permission bits mean nothing on Linux, so only its owner counts. With `sticky`, a
// folder like /tmp (root, mode 1777) passes, since others may add entries there but not replace
// those of another user; without it, the same folder is refused as writable by every user.
std::optional<std::string> WhyOthersMayChange(const struct stat& status, bool sticky) {
    if (!IsTrustedAccount(status.st_uid))
        return Format("is owned by user %u", static_cast<unsigned>(status.st_uid));
    if (S_ISLNK(status.st_mode) || (sticky && S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX)))
        return std::nullopt;
    if (status.st_mode & S_IWOTH)
        return "can be written by every user";
    if (status.st_mode & S_IWGRP)
        return Format("can be written by group %u", static_cast<unsigned>(status.st_gid));
    return std::nullopt;
}

TrustedWay WalkTrustedWay(const std::string& path) {
    TrustedWay way;
    if (!path.starts_with('/')) {
        way.error = EINVAL;
        return way;
    }
    struct Folder {
        FileDescriptor descriptor;
        std::string path;
        bool sticky;
    };
    // The folders from the root down to the current one, all still open, so that ".." returns to
    // one already judged instead of looking it up again.
    std::vector<Folder> folders;
    std::deque<std::string> names = NamesOf(path);
    int links = 0;
    // Each name is looked up in the folder before it, which was judged: nobody else can change what it finds.
    const auto enter = [&](FileDescriptor descriptor, std::string shown) {
        struct stat status {};
        if (fstat(descriptor.Get(), &status) != 0) {
            way.error = errno;
            return false;
        }
        if (!S_ISDIR(status.st_mode)) {
            way.error = ENOTDIR;
            return false;
        }
        if (const auto why = WhyOthersMayChange(status, true)) {
            way.distrusted = shown;
            // The name being entered is already off the list, so one name left means that this
            // folder directly holds the last one.
            way.distrustedIsLast = names.size() == 1;
            way.why = *why;
            return false;
        }
        // A folder that others may write to got past the check above only by its sticky bit, so
        // the write bits alone tell.
        const bool sticky = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
        folders.push_back({std::move(descriptor), std::move(shown), sticky});
        return true;
    };
    const auto root = [&] {
        folders.clear();
        return enter(FileDescriptor{open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)}, "/");
    };
    if (!root())
        return way;
    // Stops before the last name, which may not exist yet: "/a/b" ends in /a with "b" left. A
    // final "." or ".." is resolved too, so "/a/.." leaves no name and ends in EINVAL below.
    while (names.size() > 1 || (names.size() == 1 && (names.front() == "." || names.front() == ".."))) {
        const std::string name = std::move(names.front());
        names.pop_front();
        if (name == ".")
            continue;
        if (name == "..") {
            if (folders.size() > 1)
                folders.pop_back();
            continue;
        }
        const Folder& holder = folders.back();
        // Opens a link itself rather than its target, so the status and the link's text come from
        // the same object.
        FileDescriptor entry{openat(holder.descriptor.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)};
        struct stat status {};
        if (!entry || fstat(entry.Get(), &status) != 0) {
            way.error = errno;
            return way;
        }
        // Built before `enter`, whose push_back may move the folders and leave `holder` dangling.
        const std::string shown = Inside(holder.path, name);
        if (!S_ISLNK(status.st_mode)) {
            if (!enter(std::move(entry), shown))
                return way;
            continue;
        }
        // In a sticky folder, a link of another user could be replaced by that user at any time.
        const auto why = holder.sticky ? WhyOthersMayChange(status, true) : std::nullopt;
        if (why) {
            way.distrusted = shown;
            way.distrustedIsLink = true;
            way.why = *why;
            return way;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t length = readlinkat(entry.Get(), "", target.data(), target.size());
        // A target that fills the whole buffer may have been cut off, so it is refused as well.
        // The count spans the entire walk, and the 41st link ends it with ELOOP.
        if (length <= 0 || static_cast<size_t>(length) >= target.size() || ++links > kMaxLinks) {
            way.error = length <= 0 ? errno : ELOOP;
            return way;
        }
        target.resize(length);
        const std::deque<std::string> leadsTo = NamesOf(target);
        // The target's names go before the rest: for "/a/l/c" with l leading to "x/y", the walk
        // goes on in /a with x, y, c. An absolute target starts again from the root.
        names.insert(names.begin(), leadsTo.begin(), leadsTo.end());
        if (target.starts_with('/') && !root())
            return way;
    }
    if (names.empty()) {
        way.error = EINVAL;
        return way;
    }
    way.lastName = names.front();
    way.folderPath = folders.back().path;
    way.folder = std::move(folders.back().descriptor);
    return way;
}

TrustedFolder MakeTrustedFolder(const std::string& path) {
    const TrustedWay way = WalkTrustedWay(path);
    if (way.error != 0) {
        errno = way.error;
        return {};
    }
    if (!way.distrusted.empty())
        return {false, Format("lies past the %s %s, which %s", way.distrustedIsLink ? "link" : "folder",
                              way.distrusted, way.why)};
    const char* name = way.lastName.c_str();
    // Creating first and looking only on EEXIST leaves no gap between a check and the creation.
    if (mkdirat(way.folder.Get(), name, 0700) == 0)
        return {true, "", ""};
    if (errno != EEXIST)
        return {};
    const FileDescriptor entry{openat(way.folder.Get(), name, O_PATH | O_NOFOLLOW | O_CLOEXEC)};
    struct stat status {};
    if (!entry || fstat(entry.Get(), &status) != 0)
        return {false, Unexaminable()};
    if (S_ISLNK(status.st_mode))
        return {false, "is a link to elsewhere"};
    if (!S_ISDIR(status.st_mode))
        return {false, "is not a folder"};
    // Whatever others may have put into it is judged where it is read.
    const auto why = WhyOthersMayChange(status, false);
    // A foreign owner could undo any change of mode, so only a folder of root or of this user is
    // repaired below.
    if (why && !IsTrustedAccount(status.st_uid))
        return {false, *why};
    if (!why)
        return {true, "", ""};
    // fchmod refuses an O_PATH descriptor; opening "." through it gives a usable one for the very
    // folder that was judged.
    const FileDescriptor folder{openat(entry.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (!folder || fchmod(folder.Get(), 0700) != 0)
        return {false, *why};
    // The last field tells what was wrong before the repair.
    return {true, "", *why};
}

std::optional<std::string> ReadTrustedFile(const std::string& path, size_t maxBytes, std::string& why) {
    why.clear();
    // O_NONBLOCK keeps a FIFO from hanging the open, and O_NOFOLLOW makes a link as the last name
    // fail with ELOOP.
    const FileDescriptor file{open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW)};
    struct stat status {};
    if (!file) {
        if (errno == ELOOP)
            why = "is a link to elsewhere";
        return std::nullopt;
    }
    if (!StatusToRead(file.Get(), maxBytes, status))
        return std::nullopt;
    if (const auto others = WhyOthersMayChange(status, false)) {
        why = *others;
        return std::nullopt;
    }
    return ReadWhole(file.Get(), status);
}

}  // namespace trv::os
