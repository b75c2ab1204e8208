/*
 * Checks that a static DNS list is written to and read from an interface's registry key without
 * touching the list that DHCP assigned there.
 */
#include "platform/adapters/adapters.h"

#include <gtest/gtest.h>

#include "platform/registry.h"

namespace trv::os {
namespace {

TEST(Adapters, StaticAndAssignedDnsServersAreKeptApartInTheInterfacesKey) {
    const std::string name = "{7A5C0DE1-0000-4000-8000-000000000001}";
    const std::string path = R"(SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces\)" + name;
    const RegistryPath key{path, RegistryView::Native};
    // An interface that has no key is refused.
    EXPECT_FALSE(WriteStaticDnsServers("{no such adapter}", "9.9.9.9"));

    ASSERT_TRUE(CreateRegistryKey(key));
    WriteRegistry(key, "DhcpNameServer", std::u16string_view{u"10.0.0.1 10.0.0.2"});
    EXPECT_TRUE(WriteStaticDnsServers(name, "9.9.9.9,8.8.4.4"));
    // Not NotifyDhcp(): Wine exports its function, but as a stub that raises an exception.
    FlushDnsCache();

    std::u16string stored;
    // The raw value is read as well, since a writer and a reader that agreed on a wrong name or
    // format would otherwise go unnoticed.
    ReadRegistry(key, "NameServer", stored);
    EXPECT_EQ(ReadDnsServers(name, DnsSource::Static), "9.9.9.9,8.8.4.4");
    EXPECT_TRUE(stored == u"9.9.9.9,8.8.4.4");
    EXPECT_EQ(ReadDnsServers(name, DnsSource::Dhcp), "10.0.0.1 10.0.0.2");
}

}  // namespace
}  // namespace trv::os
