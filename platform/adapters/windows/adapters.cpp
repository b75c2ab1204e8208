#include "platform/adapters/adapters.h"

#include <winsock2.h>

#include <iphlpapi.h>

#include <cstring>

#include "platform/adapters/interface_key.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/shared_library.h"
#include "platform/windows/win32.h"

namespace trv::os {
namespace {

/// A table of IP Helper's, read into as much room as it asks for.
template <class Table>
class SystemTable {
public:
    template <class Read>
    explicit SystemTable(Read read) {
        // It may grow again between two calls.
        for (int attempt = 0; attempt < 4; ++attempt) {
            auto size = static_cast<ULONG>(m_bytes.size());
            const DWORD error = read(reinterpret_cast<Table*>(m_bytes.data()), &size);
            m_ok = error == NO_ERROR;
            if (error != ERROR_INSUFFICIENT_BUFFER && error != ERROR_BUFFER_OVERFLOW)
                break;
            m_bytes.resize(size);
        }
    }

    /// Null when it could not be read.
    const Table* Get() const { return m_ok ? reinterpret_cast<const Table*>(m_bytes.data()) : nullptr; }
    uint32_t GrownTo() const {
        return m_bytes.size() > sizeof(Table) ? static_cast<uint32_t>(m_bytes.size()) : 0;
    }

private:
    Bytes m_bytes = Bytes(sizeof(Table));
    bool m_ok = false;
};

NetworkInterface FromRow(const MIB_IFROW& row) {
    const auto* description = reinterpret_cast<const char*>(row.bDescr);
    return {
        .index = row.dwIndex,
        .description = {description, strnlen(description, std::min<size_t>(row.dwDescrLen, MAXLEN_IFDESCR))},
        .mtu = row.dwMtu,
        .adminStatus = row.dwAdminStatus,
        .operStatus = static_cast<uint32_t>(row.dwOperStatus),
        .txOctets = row.dwOutOctets,
        .rxOctets = row.dwInOctets};
}

bool HasIpSettings(ULONG index) {
    const SystemTable<IP_PER_ADAPTER_INFO> settings{
        [index](IP_PER_ADAPTER_INFO* info, ULONG* size) { return GetPerAdapterInfo(index, info, size); }};
    return settings.Get();
}

SharedLibrary SystemLibrary(std::string_view name) {
    wchar_t folder[MAX_PATH]{};
    GetSystemDirectoryW(folder, MAX_PATH);
    return SharedLibrary{JoinPath(WideToUtf8(folder), LibraryFileName(name))};
}

}  // namespace

std::vector<NetworkInterface> ListInterfaces() {
    const SystemTable<MIB_IFTABLE> read{
        [](MIB_IFTABLE* table, ULONG* size) { return GetIfTable(table, size, TRUE); }};
    std::vector<NetworkInterface> interfaces;
    if (const MIB_IFTABLE* table = read.Get()) {
        for (const MIB_IFROW& row : std::span{table->table, table->dwNumEntries})
            interfaces.push_back(FromRow(row));
    }
    return interfaces;
}

std::optional<NetworkInterface> ReadInterface(uint32_t index) {
    MIB_IFROW row{};
    row.dwIndex = index;
    return GetIfEntry(&row) == NO_ERROR ? std::optional{FromRow(row)} : std::nullopt;
}

std::optional<std::string> ReadInterfaceAddress(uint32_t index) {
    const SystemTable<MIB_IPADDRTABLE> read{
        [](MIB_IPADDRTABLE* table, ULONG* size) { return GetIpAddrTable(table, size, FALSE); }};
    const MIB_IPADDRTABLE* table = read.Get();
    if (!table)
        return std::nullopt;
    for (const MIB_IPADDRROW& row : std::span{table->table, table->dwNumEntries}) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&row.dwAddr);
        if (row.dwIndex == index)
            return Format("%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
    }
    return "";
}

std::optional<IpAdapterList> ListIpAdapters() {
    const SystemTable<IP_ADAPTER_INFO> read{GetAdaptersInfo};
    if (!read.Get())
        return std::nullopt;
    IpAdapterList list{.bytesNeeded = read.GrownTo()};
    for (const IP_ADAPTER_INFO* adapter = read.Get(); adapter; adapter = adapter->Next)
        list.adapters.push_back({adapter->AdapterName, adapter->Description, HasIpSettings(adapter->Index)});
    return list;
}

std::string ReadDnsServers(const std::string& adapterName, DnsSource source) {
    return ReadInterfaceSetting(adapterName, source == DnsSource::Static ? kStaticDnsValue : "DhcpNameServer");
}

bool WriteStaticDnsServers(const std::string& adapterName, std::string_view servers) {
    return WriteInterfaceSetting(adapterName, kStaticDnsValue, servers);
}

bool NotifyDhcp(const std::string& adapterName) {
    using Notify = DWORD WINAPI(wchar_t * server, wchar_t * adapter, BOOL newAddress, DWORD addressIndex,
                                DWORD address, DWORD mask, int action);
    const SharedLibrary library = SystemLibrary("dhcpcsvc");
    auto* notify = library.Find<Notify>("DhcpNotifyConfigChange");
    return notify && notify(nullptr, ToWide(FromAnsi(adapterName)).data(), FALSE, 0, 0, 0, 0) == 0;
}

void FlushDnsCache() {
    const SharedLibrary library = SystemLibrary("dnsapi");
    if (auto* flush = library.Find<BOOL WINAPI()>("DnsFlushResolverCache"))
        flush();
}

}  // namespace trv::os
