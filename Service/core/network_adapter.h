#pragma once

#include <optional>
#include <string>

namespace trv {

/// The DNS servers of the module's network adapter, in dotted form.
class CNetworkAdapter {
public:
    struct Servers {
        std::string primary, secondary;
    };

    /// Those in use, static or assigned by DHCP.
    static std::optional<Servers> GetDns();
    /// Leaves out what is no IPv4 address. With neither, the adapter takes those that DHCP assigns.
    static void SetDns(const Servers& servers);

private:
    /// The adapter's name.
    static std::optional<std::string> GetAdapter();
    static std::string RegGetDNS(const std::string& adapter);
};

}  // namespace trv
