#pragma once

#include <string>
#include <string_view>

#include "platform/bytes.h"
#include "platform/unique.h"

namespace trv::os {

/// "Name.dll" or "Name.so".
std::string LibraryFileName(std::string_view name);
/// The same for a library of this product, whose 64-bit Windows builds end in "-64".
std::string ProductLibraryFileName(std::string_view name);

class SharedLibrary {
public:
    SharedLibrary() = default;
    /// Give a full path: a bare name would be searched for in the current directory too.
    explicit SharedLibrary(const std::string& path);

    explicit operator bool() const { return static_cast<bool>(m_handle); }
    void* NativeHandle() const { return m_handle.Get(); }

    /// Null when the library is not loaded or has no such export.
    template <class Function>
    Function* Find(const char* name) const {
        return m_handle ? reinterpret_cast<Function*>(FindSymbol(name)) : nullptr;
    }

    /// Empty when there is none; valid while the library is loaded. "#7" names the resource number 7.
    /// A Linux library has no resources, and offers them through an export instead:
    ///     const void* find_resource(const char16_t* name, const char16_t* type, size_t* size);
    ByteView Resource(const std::u16string& name, const std::u16string& type) const;

    /// Straight after a load that failed: whether the library, or one that it needs, was not there.
    static bool WasNotFound();

private:
    using AnyFunction = void();
    AnyFunction* FindSymbol(const char* name) const;
    static void Unload(void* handle);

    Unique<void*, Unload> m_handle;
};

/// Keeps the shared library that this code is linked into loaded until the process ends.
void PinThisLibrary();

/// How LoadTrustedLibrary() went.
struct TrustedLoad {
    enum class Status { Loaded, NotFound, Untrusted, Failed };
    Status status = Status::NotFound;
    SharedLibrary library;
    /// Untrusted: what others may change, as the end of a sentence after "since": "it is owned by user 1000",
    /// "the folder /opt/trelvane can be written by every user".
    std::string why;
    /// Failed: the system's error.
    int error = 0;
};

/// Loads the library at the full path, with this process's rights, only when none but the trusted accounts
/// (platform/file_rights.h) can change it, the folder that holds it or any folder above, and loads the very
/// file that was judged, even when a folder on the way is swapped meanwhile. On Windows its dependencies come
/// from its own folder and the system's.
TrustedLoad LoadTrustedLibrary(const std::string& path);

}  // namespace trv::os
