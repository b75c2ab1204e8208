#pragma once

// The PC's network adapters: their traffic, their addresses and their DNS servers.
//
// On the stand-in PC each is an [[adapter]] of devices.toml, with a `description` and any of `address`, `tx`,
// `rx`, `dns` (what DHCP assigned) and `up`. Their static DNS servers are in registry.toml.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace trv::os {

struct NetworkInterface {
    static constexpr uint32_t kAdminUp = 1;

    uint32_t index = 0;  ///< Never 0 for an interface that exists.
    std::string description;
    uint32_t mtu = 0;
    uint32_t adminStatus = 0;
    uint32_t operStatus = 0;
    /// These wrap.
    uint32_t txOctets = 0, rxOctets = 0;
};

/// By rising index; empty when the table cannot be read.
std::vector<NetworkInterface> ListInterfaces();
std::optional<NetworkInterface> ReadInterface(uint32_t index);
/// Its first IPv4 address, dotted. Empty when it has none; nothing when the table cannot be read.
std::optional<std::string> ReadInterfaceAddress(uint32_t index);

/// An adapter that TCP/IP is bound to. The texts are in the ANSI code page.
struct IpAdapter {
    std::string name;
    std::string description;
    bool hasIpSettings = false;
};

struct IpAdapterList {
    std::vector<IpAdapter> adapters;
    /// The room that the system asked for, when one entry's was not enough.
    uint32_t bytesNeeded = 0;
};
std::optional<IpAdapterList> ListIpAdapters();

enum class DnsSource { Static, Dhcp };

/// Addresses with commas or blanks between them. Empty when there are none, or they cannot be read.
std::string ReadDnsServers(const std::string& adapterName, DnsSource source);
/// An empty text returns the adapter to the servers that DHCP assigns.
bool WriteStaticDnsServers(const std::string& adapterName, std::string_view servers);
/// Has the DHCP client take up what was written. False when it did not.
bool NotifyDhcp(const std::string& adapterName);
void FlushDnsCache();

}  // namespace trv::os
