// The Windows builds of the host, Bandcalm, the client library and the service, with the fake Mobile Broadband
// API.

#include "sim/packet_data.h"
#include "tests/bandcalm_host/running_host.h"
#include "tests/rig/wine_test.h"

namespace trv::test {
namespace {

struct BandcalmOnWindows : WineTest {
    void StartHost(const std::string& wineVersion, const std::string& connections) {
        ImportRegistry("[HKEY_CURRENT_USER\\Software\\Wine\\AppDefaults\\bandcalm_host.exe]\n\"Version\"=" +
                       RegText(wineVersion));
        host.emplace(UnderWine({WindowsBinary("bandcalm_host.exe")}));
        host->Do("set FakeConnections " + connections);
        host->Do("load " + WinePath(WindowsLibrary("Bandcalm")));
    }

    std::optional<RunningHost> host;
};

TEST_F(BandcalmOnWindows, OnWindows7ItIsConnectedWhenAnyConnectionOfWindowsIs) {
    ASSERT_NO_FATAL_FAILURE(StartWithModem());
    StartHost("win7", "3");
    host->ExpectSignal(kNoChannel);
    // The radio sink is the last to be advised. Both threads then have their first readings behind them.
    ASSERT_TRUE(Eventually([this] { return host->Try("raise OnRadioStateChange"); }));
    const auto readingsDone = [this] { return CountInLog("Win7MbnInterface::isConnected. 0"); };
    // A band report of the service may add readings of its own, which change nothing.
    ASSERT_TRUE(Eventually([&] { return readingsDone() >= 3; }));

    struct Step {
        std::string connections, event;
        std::optional<std::string> record;
    };
    for (const auto& [connections, event, record] : std::initializer_list<Step>{
             {"13", "OnConnectComplete"},
             {"13", "OnDisconnectComplete"},
             {"13", "OnVoiceCallStateChange"},
             {"04", "OnConnectStateChange"},
             {"13", "OnConnectStateChange", kOn2140Megahertz},
             {"f2", "OnConnectStateChange"},
             {"!", "OnRadioStateChange", kNoChannel},
             {"2", "OnSetSoftwareRadioStateComplete", kOn2140Megahertz},
             {"", "OnConnectStateChange", kNoChannel},
         }) {
        SCOPED_TRACE(connections + ' ' + event);
        host->Do("set FakeConnections " + connections);
        host->Do("raise " + event);
        if (record)
            host->ExpectSignal(*record);
    }
    EXPECT_EQ(CountInLog("raw_OnDisconnectComplete\tDisonnect complete. Request ID: 7"), 1u);
    EXPECT_EQ(CountInLog("MBN_EVENT_TYPE_CONNECTION_EVENTS"), 0u);
    host->Do("free");
    host->Quit();
}

TEST_F(BandcalmOnWindows, OnWindows7AConnectionThatIsUpAlreadyIsFoundWithoutAnEvent) {
    StartHost("win7", "1");
    // No service runs, so there is no frequency.
    EXPECT_TRUE(Eventually([this] { return host->Read() == "0 0 0 0 0 0 1 0"; }));
}

TEST_F(BandcalmOnWindows, OnVistaTheConnectionIsTheServices) {
    // The loopback interface, "lo", stands in for the modem's adapter.
    SetSettings("\"NdisDeviceList\"=hex(7):6c,6f,00,00");
    modem.Get<sim::PacketData>()->address = "127.0.0.1";
    ASSERT_NO_FATAL_FAILURE(StartWithModem());
    StartHost("vista", "1");
    host->ExpectSignal(kNoChannel);
    EXPECT_FALSE(host->Try("raise OnConnectStateChange"));

    EXPECT_EQ(client.Request(TRV_CMD_CONNECT_NDIS).ErrorCode, TRV_NO_ERRORS);
    host->ExpectSignal(kOn2140Megahertz);
    host->Quit();
}

}  // namespace
}  // namespace trv::test
