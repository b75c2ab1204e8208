#include "SDK/proxy.h"

#include "platform/registry.h"
#include "platform/text.h"

namespace trv {

// The stand-in PC has one user, and only a manual list.
std::string FindProxyList() {
    std::u16string list;
    os::ReadRegistry({"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"}, "ProxyServer", list);
    return ToUtf8(list);
}

}  // namespace trv
