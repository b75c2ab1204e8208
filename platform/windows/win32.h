#pragma once

// What all Windows code shares: owned handles, and texts as the system's calls want them.

#include <windows.h>

#include <optional>
#include <string>

#include "platform/event.h"
#include "platform/text.h"
#include "platform/unique.h"

namespace trv::os {

using Handle = Unique<HANDLE, CloseHandle>;
using RegistryKey = Unique<HKEY, RegCloseKey>;
using LocalMemory = Unique<void*, LocalFree>;

/// For the calls that report failure as INVALID_HANDLE_VALUE instead of null.
inline Handle FileHandle(HANDLE handle) {
    return Handle{handle == INVALID_HANDLE_VALUE ? nullptr : handle};
}

/// The first `size` bytes of an opened file; nothing when it gave fewer.
inline std::optional<std::string> ReadWhole(HANDLE file, DWORD size) {
    std::string content(size, '\0');
    DWORD count = 0;
    if (!::ReadFile(file, content.data(), size, &count, nullptr) || count != size)
        return std::nullopt;
    return content;
}

inline std::wstring ToWide(std::u16string_view text) {
    return {text.begin(), text.end()};
}
inline std::wstring ToWide(std::string_view utf8) {
    return ToWide(FromUtf8(utf8));
}
inline std::u16string FromWide(std::wstring_view text) {
    return {text.begin(), text.end()};
}
inline std::string WideToUtf8(std::wstring_view text) {
    return ToUtf8(FromWide(text));
}

struct Event::Native {
    Handle handle;
};

/// Security attributes from an SDDL text.
class Security {
public:
    explicit Security(const wchar_t* sddl);
    /// Null when the text was not understood.
    SECURITY_ATTRIBUTES* Get() { return m_descriptor ? &m_attributes : nullptr; }

private:
    LocalMemory m_descriptor;
    SECURITY_ATTRIBUTES m_attributes{};
};

/// The program or DLL that this code is linked into.
HMODULE ThisModule();

/// Set by a running service: SerialPort::WatchForRemoval() registers with it.
void SetServiceStatusHandle(void* handle);

}  // namespace trv::os
