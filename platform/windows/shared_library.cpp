#include "platform/shared_library.h"

#include "platform/windows/win32.h"

namespace trv::os {

std::string LibraryFileName(std::string_view name) {
    return std::string{name} + ".dll";
}

std::string ProductLibraryFileName(std::string_view name) {
    return LibraryFileName(std::string{name} + (sizeof(void*) == 8 ? "-64" : ""));
}

SharedLibrary::SharedLibrary(const std::string& path)
    : m_handle(LoadLibraryExW(ToWide(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) {}

SharedLibrary::AnyFunction* SharedLibrary::FindSymbol(const char* name) const {
    return reinterpret_cast<AnyFunction*>(GetProcAddress(static_cast<HMODULE>(m_handle.Get()), name));
}

ByteView SharedLibrary::Resource(const std::u16string& name, const std::u16string& type) const {
    const auto module = static_cast<HMODULE>(m_handle.Get());
    const HRSRC found = module ? FindResourceW(module, ToWide(name).c_str(), ToWide(type).c_str()) : nullptr;
    const void* data = found ? LockResource(LoadResource(module, found)) : nullptr;
    return {static_cast<const uint8_t*>(data), data ? SizeofResource(module, found) : 0};
}

bool SharedLibrary::WasNotFound() {
    return GetLastError() == ERROR_MOD_NOT_FOUND;
}

void SharedLibrary::Unload(void* handle) {
    FreeLibrary(static_cast<HMODULE>(handle));
}

void PinThisLibrary() {
    HMODULE pinned;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<const wchar_t*>(ThisModule()), &pinned);
}

}  // namespace trv::os
