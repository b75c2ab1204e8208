#include "platform/windows/win32.h"

#include <sddl.h>

// The linker gives every module this symbol, at its own load address.
extern "C" IMAGE_DOS_HEADER __ImageBase;  // NOLINT(bugprone-reserved-identifier)

namespace trv::os {

Security::Security(const wchar_t* sddl) {
    ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, m_descriptor.Put(), nullptr);
    m_attributes = {sizeof m_attributes, m_descriptor.Get(), FALSE};
}

HMODULE ThisModule() {
    return reinterpret_cast<HMODULE>(&__ImageBase);
}

}  // namespace trv::os
