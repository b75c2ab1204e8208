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

void PinThisLibrary() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&PinThisLibrary), &info))
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace trv::os
