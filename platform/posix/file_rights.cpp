#include "platform/file_rights.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/format.h"

namespace trv::os {
namespace {

bool IsTrusted(uid_t owner) {
    return owner == 0 || owner == geteuid();
}

std::string Unexaminable() {
    return Format("cannot be examined (error %d)", errno);
}

}  // namespace

std::optional<std::string> WhyOthersMayChange(const std::string& path, LinkAtPath link) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0)
        return Unexaminable();
    if (S_ISLNK(status.st_mode)) {
        if (link == LinkAtPath::Refuse)
            return "is a link to elsewhere";
        if (stat(path.c_str(), &status) != 0)
            return Unexaminable();
    }
    if (!IsTrusted(status.st_uid))
        return Format("is owned by user %u", static_cast<unsigned>(status.st_uid));
    if (status.st_mode & S_IWOTH)
        return "can be written by every user";
    if (status.st_mode & S_IWGRP)
        return Format("can be written by group %u", static_cast<unsigned>(status.st_gid));
    return std::nullopt;
}

TrustedFolder MakeTrustedFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) == 0)
        return {true, ""};
    if (errno != EEXIST)
        return {};
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0)
        return {false, Unexaminable()};
    if (S_ISLNK(status.st_mode))
        return {false, "is a link to elsewhere"};
    if (!S_ISDIR(status.st_mode))
        return {false, "is not a folder"};
    if (!IsTrusted(status.st_uid))
        return {false, Format("is owned by user %u", static_cast<unsigned>(status.st_uid))};
    return {true, ""};
}

}  // namespace trv::os
