#include "platform/windows/win32.h"

namespace trv {

std::u16string FromAnsi(std::string_view text) {
    const int size = static_cast<int>(text.size());
    std::wstring wide(text.size(), L'\0');
    wide.resize(MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), size, wide.data(), size));
    return os::FromWide(wide);
}

std::string ToAnsi(std::u16string_view text) {
    const std::wstring wide = os::ToWide(text);
    const int size = static_cast<int>(wide.size());
    // No code page needs more than four bytes for a UTF-16 unit.
    std::string out(wide.size() * 4, '\0');
    out.resize(
        WideCharToMultiByte(CP_THREAD_ACP, 0, wide.data(), size, out.data(), size * 4, nullptr, nullptr));
    return out;
}

}  // namespace trv
