#include "platform/shared_library.h"

#include <dlfcn.h>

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

void SharedLibrary::Unload(void* handle) {
    dlclose(handle);
}

void PinThisLibrary() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&PinThisLibrary), &info))
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace trv::os
