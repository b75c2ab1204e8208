#include "Service/network_list/network_list.h"
#include "platform/windows/win32.h"

namespace trv {

std::string_view LoadNetworkList() {
    const HMODULE program = os::ThisModule();
    const HRSRC resource = FindResourceW(program, L"IDR_NETWORKLIST", L"BINARY");
    const HGLOBAL loaded = resource ? LoadResource(program, resource) : nullptr;
    const void* text = loaded ? LockResource(loaded) : nullptr;
    if (!text)
        return {};
    return {static_cast<const char*>(text), SizeofResource(program, resource)};
}

}  // namespace trv
