#include "platform/shared_library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/format.h"
#include "platform/posix/trusted_path.h"

namespace trv::os {

std::string LibraryFileName(std::string_view name) {
    return std::string{name} + ".so";
}

std::string ProductLibraryFileName(std::string_view name) {
    return LibraryFileName(name);
}

SharedLibrary::SharedLibrary(const std::string& path) : m_handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}

SharedLibrary::AnyFunction* SharedLibrary::FindSymbol(const char* name) const {
    return reinterpret_cast<AnyFunction*>(dlsym(m_handle.Get(), name));
}

ByteView SharedLibrary::Resource(const std::u16string& name, const std::u16string& type) const {
    const auto find = Find<const void*(const char16_t*, const char16_t*, size_t*)>("find_resource");
    size_t size = 0;
    const void* data = find ? find(name.c_str(), type.c_str(), &size) : nullptr;
    return {static_cast<const uint8_t*>(data), data ? size : 0};
}

bool SharedLibrary::WasNotFound() {
    const char* reason = dlerror();
    return reason && std::string_view{reason}.ends_with("No such file or directory");
}

void SharedLibrary::Unload(void* handle) {
    dlclose(handle);
}

namespace {

/// Whether the loaded library was mapped from this file. The device that the map names can differ from the one
/// that the file's status gives (on a subvolume or an overlay), the inode's number does not.
bool IsMappedFrom(void* loaded, const struct stat& file) {
    link_map* map = nullptr;
    if (dlinfo(loaded, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_ld)
        return false;
    const auto address = reinterpret_cast<uintptr_t>(map->l_ld);
    std::FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps)
        return false;
    bool mapped = false;
    char* line = nullptr;
    size_t size = 0;
    while (getline(&line, &size, maps) > 0) {
        uintptr_t start = 0;
        uintptr_t end = 0;
        unsigned long long inode = 0;
        if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %*s %*s %*s %llu", &start, &end, &inode) == 3 &&
            start <= address && address < end) {
            mapped = inode == file.st_ino;
            break;
        }
    }
    std::free(line);
    std::fclose(maps);
    return mapped;
}

/// Whether a load of this name would give a library that is loaded already from another file. The loader knows
/// a library by every name that it was loaded with, and by each name that it found the same file by later.
bool NameGivesAnotherFile(const std::string& name, const struct stat& file) {
    // A load that finds nothing by the name compares the file with those that are loaded: that one is the
    // same file, which is as good.
    void* loaded = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!loaded) {
        dlerror();  // so that WasNotFound() speaks of the load that follows
        return false;
    }
    const bool other = !IsMappedFrom(loaded, file);
    dlclose(loaded);
    return other;
}

}  // namespace

TrustedLoad LoadTrustedLibrary(const std::string& path) {
    TrustedLoad load;
    const auto failed = [&](int error) {
        load.status =
            error == ENOENT || error == ENOTDIR ? TrustedLoad::Status::NotFound : TrustedLoad::Status::Failed;
        load.error = error;
        return std::move(load);
    };
    const auto untrusted = [&](std::string why) {
        load.status = TrustedLoad::Status::Untrusted;
        load.why = std::move(why);
        return std::move(load);
    };
    const TrustedWay way = WalkTrustedWay(path);
    if (way.error != 0)
        return failed(way.error);
    if (!way.distrusted.empty()) {
        if (way.distrustedIsLast)
            return untrusted("its folder " + way.why);
        return untrusted(
            Format("the %s %s %s", way.distrustedIsLink ? "link" : "folder", way.distrusted, way.why));
    }

    FileDescriptor file{openat(way.folder.Get(), way.lastName.c_str(),
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (!file)
        return errno == ELOOP ? untrusted("it is a link to elsewhere") : failed(errno);
    struct stat status {};
    if (fstat(file.Get(), &status) != 0)
        return failed(errno);
    if (!S_ISREG(status.st_mode))
        return failed(EINVAL);
    if (const auto why = WhyOthersMayChange(status, false))
        return untrusted("it " + *why);

    // The file is loaded through its descriptor. Where a library that is still loaded answers to the name of
    // that descriptor, another descriptor of the file takes its place.
    std::vector<FileDescriptor> held;
    std::string name;
    for (held.push_back(std::move(file));; held.emplace_back(fcntl(held.back().Get(), F_DUPFD_CLOEXEC, 0))) {
        if (!held.back() || held.size() > 16)
            return failed(held.back() ? EMFILE : errno);
        name = Format("/proc/self/fd/%d", held.back().Get());
        if (!NameGivesAnotherFile(name, status))
            break;
    }
    load.library = SharedLibrary{name};
    if (!load.library) {
        load.error = errno;
        load.status =
            SharedLibrary::WasNotFound() ? TrustedLoad::Status::NotFound : TrustedLoad::Status::Failed;
        return load;
    }
    if (!IsMappedFrom(load.library.NativeHandle(), status)) {
        load.library = {};
        return untrusted("another file was loaded in its place");
    }
    load.status = TrustedLoad::Status::Loaded;
    return load;
}

void PinThisLibrary() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&PinThisLibrary), &info))
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace trv::os
