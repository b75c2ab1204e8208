#include "Service/core/network_adapter.h"

#include <algorithm>

#include "Service/core/profiles/csv.h"
#include "Service/core/settings.h"
#include "debuglog/log.h"
#include "platform/adapters/adapters.h"
#include "platform/text.h"

namespace trv {
namespace {

bool IsDottedAddress(std::string_view text) {
    const std::vector<std::string_view> parts = csv::Split(text, '.');
    return parts.size() == 4 && std::ranges::all_of(parts, [](std::string_view part) {
               return IsDigits(part) && part.size() <= 3 && csv::LeadingNumber(part) <= 255;
           });
}

}  // namespace

std::optional<std::string> CNetworkAdapter::GetAdapter() {
    const auto list = os::ListIpAdapters();
    if (!list)
        return std::nullopt;
    if (list->bytesNeeded > 0)
        LOG_TRACE("GetAdapters info returned %d ", list->bytesNeeded);
    LOG_TRACE("Successfully retrived Adapters info.");
    const PatternList* patterns = CGlobalSettings::GetInstance().GetNdisDeviceList();
    if (!patterns)
        return std::nullopt;

    for (const os::IpAdapter& adapter : list->adapters) {
        LOG_TRACE("Adapter description %s", adapter.description);
        const std::u16string description = FromAnsi(adapter.description);
        if (std::ranges::none_of(*patterns,
                                 [&](const auto& pattern) { return TP_MatchPattern(pattern, description); })) {
            LOG_TRACE("Not a valid device: \"%ls\"", description);
            continue;
        }
        if (!adapter.hasIpSettings)
            break;
        LOG_TRACE("Adapter name %s, description %s", adapter.name, adapter.description);
        return adapter.name;
    }
    return std::nullopt;
}

std::string CNetworkAdapter::RegGetDNS(const std::string& adapter) {
    std::string text = os::ReadDnsServers(adapter, os::DnsSource::Static);
    if (text.empty()) {
        LOG_TRACE("Failed to read name server!!!");
        text = os::ReadDnsServers(adapter, os::DnsSource::Dhcp);
    }
    if (text.empty())
        LOG_TRACE("Failed to read dhcp name server!!!");
    return text;
}

std::optional<CNetworkAdapter::Servers> CNetworkAdapter::GetDns() {
    const auto adapter = GetAdapter();
    std::string text = adapter ? RegGetDNS(*adapter) : "";
    if (text.empty())
        return std::nullopt;
    LOG_INFO("Adapter DNS (dns %s)", text);

    std::ranges::replace(text, ' ', ',');
    std::vector<std::string_view> servers = csv::Split(text, ',');
    std::erase_if(servers, [](std::string_view server) { return !IsDottedAddress(server); });
    if (servers.empty())
        return std::nullopt;
    return Servers{std::string{servers[0]}, std::string{servers.size() > 1 ? servers[1] : ""}};
}

void CNetworkAdapter::SetDns(const Servers& servers) {
    std::string text;
    for (std::string server : {servers.primary, servers.secondary}) {
        std::erase(server, ' ');
        if (IsDottedAddress(server))
            text.append(text.empty() ? "" : ",").append(server);
        else if (!server.empty())
            LOG_WARNING("Ignoring a DNS server that is no IPv4 address (dns %s)", server);
    }
    if (text.empty())
        LOG_INFO("Setting dynamic DNS");
    else
        LOG_INFO("Setting static DNS: %s", text);

    if (const auto adapter = GetAdapter()) {
        if (os::WriteStaticDnsServers(*adapter, text))
            os::NotifyDhcp(*adapter);
        else
            LOG_INFO("Error setting DNS in Windows (dns %s)", text);
        os::FlushDnsCache();
    } else {
        LOG_INFO("Failed to find valid device (dns %s)", text);
    }
    LOG_INFO("Finished setting DNS");
}

}  // namespace trv
