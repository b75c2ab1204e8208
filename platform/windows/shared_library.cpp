/*
 * Loads DLLs and finds functions and resources in them. LoadTrustedLibrary() holds the file and
 * its folders open while it judges them, loads by the path that it found, and then checks that the
 * loaded module is that same file. Its answer is a TrustedLoad, which Refused() fills with a
 * reason and Failed() with a system error.
 */
#include "platform/shared_library.h"

#include "platform/windows/file_rights.h"
#include "platform/windows/win32.h"

#include <aclapi.h>

namespace trv::os {
namespace {

/// Its own folder and the system's where the system can search only those (Windows 8, or 7 with its update),
/// otherwise its own folder first.
DWORD DependencySearch() {
    constexpr DWORD kOwnFolder = 0x100;     // LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR
    constexpr DWORD kSystemFolder = 0x800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
    // AddDllDirectory is exported where the search flags are known; elsewhere LoadLibraryExW would
    // reject them.
    static const bool searchesOnlyThose = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "AddDllDirectory");
    return searchesOnlyThose ? kOwnFolder | kSystemFolder : LOAD_WITH_ALTERED_SEARCH_PATH;
}

TrustedLoad Refused(std::string why) {
    TrustedLoad load;
    load.status = TrustedLoad::Status::Untrusted;
    load.why = std::move(why);
    return load;
}

TrustedLoad Failed(DWORD error) {
    TrustedLoad load;
    load.status = TrustedLoad::Status::Failed;
    load.error = static_cast<int>(error);
    return load;
}

std::wstring ModulePath(HMODULE module) {
    // The longest Windows path fits. The call returns the length without the NUL, or 0 on failure,
    // which leaves an empty path.
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

}  // namespace

std::string LibraryFileName(std::string_view name) {
    return std::string{name} + ".dll";
}

std::string ProductLibraryFileName(std::string_view name) {
    // For "core", a 64-bit build gives core-64.dll and a 32-bit one core.dll.
    return LibraryFileName(std::string{name} + (sizeof(void*) == 8 ? "-64" : ""));
}

// The path must be absolute, since this flag leaves relative ones undefined. A failed load leaves
// a null handle.
SharedLibrary::SharedLibrary(const std::string& path)
    : m_handle(LoadLibraryExW(ToWide(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) {}

SharedLibrary::AnyFunction* SharedLibrary::FindSymbol(const char* name) const {
    return reinterpret_cast<AnyFunction*>(GetProcAddress(static_cast<HMODULE>(m_handle.Get()), name));
}

ByteView SharedLibrary::Resource(const std::u16string& name, const std::u16string& type) const {
    const auto module = static_cast<HMODULE>(m_handle.Get());
    // FindResourceW takes a null module for the program itself, hence the test.
    const HRSRC found = module ? FindResourceW(module, ToWide(name).c_str(), ToWide(type).c_str()) : nullptr;
    const void* data = found ? LockResource(LoadResource(module, found)) : nullptr;
    // The view points into the mapped module, so it is valid only while the library stays loaded.
    return {static_cast<const uint8_t*>(data), data ? SizeofResource(module, found) : 0};
}

// Call it directly after the failed load, before anything else changes the thread's last error. A
// missing dependency of the DLL gives the same code.
bool SharedLibrary::WasNotFound() {
    return GetLastError() == ERROR_MOD_NOT_FOUND;
}

void SharedLibrary::Unload(void* handle) {
    FreeLibrary(static_cast<HMODULE>(handle));
}

TrustedLoad LoadTrustedLibrary(const std::string& path) {
    const std::wstring wide = ToWide(path);
    // With read sharing alone nobody may write, rename or delete it while it is judged and loaded.
    const Handle file = FileHandle(CreateFileW(wide.c_str(), GENERIC_READ | READ_CONTROL, FILE_SHARE_READ,
                                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? TrustedLoad{} : Failed(error);
    }
    if (GetFileType(file.Get()) != FILE_TYPE_DISK)
        return Refused("it is not a file on a disk");

    // The folders stay held until the library is loaded, so that the path leads through the same ones.
    const HeldWay way = HoldTheWay(file.Get(), wide, Reach::Whole);
    if (way.error)
        return Failed(way.error);
    if (!way.why.empty() && way.folder.empty())
        return Refused("it " + way.why);
    if (!way.why.empty())
        return Refused((way.isParent ? "its folder " : "the folder ") + WideToUtf8(way.folder) + " " + way.why);
    LocalMemory descriptor;
    if (const DWORD error = ReadRights(file.Get(), descriptor))
        return Failed(error);
    if (const auto why = WhyOthersMayChange(descriptor.Get(), Reach::Whole))
        return Refused("it " + *why);
    if (!IsAt(file.Get(), way.path))
        return Refused("another file took its place while it was examined");

    const HMODULE module = LoadLibraryExW(way.path.c_str(), nullptr, DependencySearch());
    if (!module) {
        const DWORD error = GetLastError();
        // The file is held open, so this error points to a missing dependency; the result is the
        // same as for a missing file.
        return error == ERROR_MOD_NOT_FOUND ? TrustedLoad{} : Failed(error);
    }
    // The same name gives the module that is loaded already, which then stays loaded as long as either does.
    TrustedLoad load;
    load.library = SharedLibrary{WideToUtf8(way.path)};
    const bool same = load.library.NativeHandle() == module;
    FreeLibrary(module);
    // Only the extra reference was dropped. If the handles match, load.library still keeps the
    // module and its path can be asked; if not, the first test ends the check before a handle that
    // may be stale is used.
    if (!same || !IsAt(file.Get(), ModulePath(module)))
        return Refused("another file was loaded in its place");
    load.status = TrustedLoad::Status::Loaded;
    return load;
}

// Keeps this module loaded until the process ends, whatever FreeLibrary calls follow. FROM_ADDRESS
// makes the second argument an address inside the module instead of a name.
void PinThisLibrary() {
    HMODULE pinned;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<const wchar_t*>(ThisModule()), &pinned);
}

}  // namespace trv::os
