#include "platform/adapters/adapters.h"

#include "platform/adapters/interface_key.h"
#include "platform/posix/devices.h"
#include "platform/registry.h"

namespace trv::os {
namespace {

// As Windows numbers them.
constexpr uint32_t kAdminDown = 2;
constexpr uint32_t kNonOperational = 0;
constexpr uint32_t kOperational = 5;

struct Adapter {
    NetworkInterface interface;
    std::string name, address, dns;
};

/// From one text, or from an array of them.
std::string DnsText(toml::node_view<const toml::node> dns) {
    std::string text = dns.value_or("");
    if (const toml::array* servers = dns.as_array()) {
        for (const toml::node& server : *servers)
            text.append(text.empty() ? "" : " ").append(server.value_or(""));
    }
    return text;
}

std::vector<Adapter> ReadAdapters() {
    const toml::table devices = ReadDevices();
    std::vector<Adapter> adapters;
    for (uint32_t index = 1; const auto entry = devices["adapter"][index - 1]; ++index) {
        const bool up = entry["up"].value_or(true);
        adapters.push_back({.interface = {.index = index,
                                          .description = entry["description"].value_or(""),
                                          .mtu = 1500,
                                          .adminStatus = up ? NetworkInterface::kAdminUp : kAdminDown,
                                          .operStatus = up ? kOperational : kNonOperational,
                                          .txOctets = static_cast<uint32_t>(entry["tx"].value_or(int64_t{0})),
                                          .rxOctets = static_cast<uint32_t>(entry["rx"].value_or(int64_t{0}))},
                            .name = "adapter" + std::to_string(index),
                            .address = entry["address"].value_or(""),
                            .dns = DnsText(entry["dns"])});
    }
    return adapters;
}

std::optional<Adapter> FindAdapter(uint32_t index) {
    const std::vector<Adapter> adapters = ReadAdapters();
    return index - 1 < adapters.size() ? std::optional{adapters[index - 1]} : std::nullopt;
}

}  // namespace

std::vector<NetworkInterface> ListInterfaces() {
    std::vector<NetworkInterface> interfaces;
    for (const Adapter& adapter : ReadAdapters())
        interfaces.push_back(adapter.interface);
    return interfaces;
}

std::optional<NetworkInterface> ReadInterface(uint32_t index) {
    const auto adapter = FindAdapter(index);
    return adapter ? std::optional{adapter->interface} : std::nullopt;
}

std::optional<std::string> ReadInterfaceAddress(uint32_t index) {
    const auto adapter = FindAdapter(index);
    return adapter ? adapter->address : "";
}

std::optional<IpAdapterList> ListIpAdapters() {
    IpAdapterList list;
    for (const Adapter& adapter : ReadAdapters())
        list.adapters.push_back({adapter.name, adapter.interface.description, true});
    return list;
}

std::string ReadDnsServers(const std::string& adapterName, DnsSource source) {
    if (source == DnsSource::Static)
        return ReadInterfaceSetting(adapterName, kStaticDnsValue);
    for (const Adapter& adapter : ReadAdapters()) {
        if (adapter.name == adapterName)
            return adapter.dns;
    }
    return "";
}

bool WriteStaticDnsServers(const std::string& adapterName, std::string_view servers) {
    // Windows makes the key when it installs the adapter; here nothing has.
    return CreateRegistryKey({InterfaceKey(adapterName)}) &&
           WriteInterfaceSetting(adapterName, kStaticDnsValue, servers);
}

// The stand-in PC resolves no names, so there is nobody to tell and nothing to forget.
bool NotifyDhcp(const std::string&) {
    return true;
}

void FlushDnsCache() {}

}  // namespace trv::os
