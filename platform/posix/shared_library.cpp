#include "platform/shared_library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>

#include <cerrno>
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

/// Whether a library that is loaded has this name, which a load of that name would then give again.
bool IsNameOfALoadedLibrary(const std::string& name) {
    // A load that finds nothing by the name compares the file with those that are loaded: that one is the
    // same file, which is as good.
    void* loaded = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!loaded) {
        dlerror();  // so that WasNotFound() speaks of the load that follows
        return false;
    }
    link_map* map = nullptr;
    const bool same = dlinfo(loaded, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name == name;
    dlclose(loaded);
    return same;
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

    // The file is loaded through its descriptor. The loader knows a library by the name that it was loaded
    // with, so where a library that is still loaded came through a descriptor of that number, another
    // descriptor of the file takes its place.
    std::vector<FileDescriptor> held;
    std::string name;
    for (held.push_back(std::move(file));; held.emplace_back(fcntl(held.back().Get(), F_DUPFD_CLOEXEC, 0))) {
        if (!held.back() || held.size() > 16)
            return failed(held.back() ? EMFILE : errno);
        name = Format("/proc/self/fd/%d", held.back().Get());
        if (!IsNameOfALoadedLibrary(name))
            break;
    }
    load.library = SharedLibrary{name};
    if (!load.library) {
        load.error = errno;
        load.status =
            SharedLibrary::WasNotFound() ? TrustedLoad::Status::NotFound : TrustedLoad::Status::Failed;
        return load;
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
