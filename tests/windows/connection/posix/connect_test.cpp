#include "sim/gps.h"
#include "sim/packet_data.h"
#include "sim/sim_card.h"
#include "sim/sms.h"
#include "tests/rig/wine_test.h"

namespace trv::test {
namespace {

using WindowsConnect = WineTest;

// Wine shows the Linux interfaces, of which every machine has the loopback one: it stands in for the adapter.
TEST_F(WindowsConnect, FindsTheAdaptersAddressAndCountsItsTraffic) {
    SetSettings("\"NdisDeviceList\"=hex(7):6c,6f,00,00");
    modem.Get<sim::PacketData>()->address = "127.0.0.1";
    StartWithModem();

    PayloadWriter profile;
    profile.I32(-1).I32(0).Text16(u"Mine").Text16(u"").Text16(u"").Text16(u"").Text16(u"").Text("apn");
    const int32_t id = client.Request(TRV_CMD_UPDATE_PROFILE, profile.Take()).Word();
    EXPECT_EQ(pc.Read("CustomProfiles.csv"), "1,Mine,apn,,,,,,\r\n");
    client.Request(TRV_CMD_SET_CURRENT_PROFILE, Words(id));

    EXPECT_EQ(client.Request(TRV_CMD_CONNECT_NDIS).ErrorCode, TRV_NO_ERRORS);
    EXPECT_EQ(client.WaitForEvent(TRV_EVENT_CONNECTION, CONNECTION_CONNECTED).ErrorCode, TRV_NO_ERRORS);
    EXPECT_EQ(client.Request(TRV_CMD_GET_IP_ADDRESS).Text(), "127.0.0.1");
    // The asking is itself traffic on that interface.
    EXPECT_TRUE(Eventually([this] { return client.Request(TRV_CMD_GET_NET_STATISTICS).Word() > 0; }));

    client.Request(TRV_CMD_DISCONNECT);
    client.WaitForEvent(TRV_EVENT_CONNECTION, CONNECTION_DISCONNECTED);
    EXPECT_THAT(pc.Read("history.dat"), testing::MatchesRegex("[0-9]{10}\r\n[0-9]{10}(;[1-9][0-9]*){3}\r\n"));
}

TEST_F(WindowsConnect, TheExampleClientGoesOnlineAndEnds) {
    SetSettings("\"NdisDeviceList\"=hex(7):6c,6f,00,00");
    modem.Get<sim::PacketData>()->address = "127.0.0.1";
    modem.Get<sim::SimCard>()->pin = {.code = "2468", .attempts = 3, .enabled = true};
    StartWithModem();

    // Its library's thread is still running when it returns from main.
    const RunResult example = Wine({WindowsBinary("go-online.exe"), "2468"});
    EXPECT_EQ(example.exitCode, 0) << example.output;
    EXPECT_THAT(example.output, testing::HasSubstr("Connected, with the address 127.0.0.1"));
    EXPECT_THAT(example.output, testing::HasSubstr("Every step worked."));
}

// The other two examples, one after the other against one service, as the demo runs them.
TEST_F(WindowsConnect, TheMessageAndFixExamplesDoTheirStepsAndEnd) {
    StartWithModem();
    for (const auto& [program, argument, line] : {
             std::tuple{"send-message.exe", "Hi there!", R"(From +15550100: "Hi there!")"},
             {"get-fix.exe", "2", "Latitude 48.117300 N, longitude 11.516666 E, altitude 545 m"},
         }) {
        const RunResult example = Wine({WindowsBinary(program), argument});
        EXPECT_EQ(example.exitCode, 0) << example.output;
        EXPECT_THAT(example.output, testing::HasSubstr(line));
    }
    EXPECT_TRUE(modem.Get<sim::Sms>()->phone.messages.empty());
    EXPECT_EQ(modem.Count("AT*E2GPSCTL=1,2"), 1u);
    EXPECT_EQ(modem.Get<sim::Gps>()->mode, 0);
}

}  // namespace
}  // namespace trv::test
