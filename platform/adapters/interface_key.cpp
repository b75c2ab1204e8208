#include "platform/adapters/interface_key.h"

#include "platform/format.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace trv::os {

std::string InterfaceKey(const std::string& adapterName) {
    return Format(R"(SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces\%s)", adapterName);
}

std::string ReadInterfaceSetting(const std::string& adapterName, std::string_view value) {
    std::u16string text;
    ReadRegistry({InterfaceKey(adapterName), RegistryView::Native}, value, text);
    return ToUtf8(text);
}

bool WriteInterfaceSetting(const std::string& adapterName, std::string_view value, std::string_view text) {
    return static_cast<bool>(
        WriteRegistry({InterfaceKey(adapterName), RegistryView::Native}, value, FromUtf8(text)));
}

}  // namespace trv::os
