// Predictive GPS data: the module names a file, the service fetches it, if the clients let it, and hands it
// over.

#include "sim/predictive_data.h"
#include "tests/e2e/assistance/web_server.h"
#include "tests/rig/service_test.h"

namespace trv::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

/// Every byte value, several times, and the bytes that end a line or a message among them.
std::string SampleData(size_t size) {
    std::string data;
    for (size_t i = 0; data.size() < size; ++i)
        data += static_cast<char>(i * 7 % 256);
    return data;
}

struct PredictiveData : ServiceTest {
    PredictiveData() {
        web.Serve("/pgps", data);
        StartWithModem();
    }

    void Want(const std::string& path, int number = 2) {
        modem.Report("*EEGPSEEDATA: 1," + std::to_string(number) + ",\"" + web.Url(path) + "\"");
    }
    std::vector<sim::PredictiveData::Block> Received() { return modem.Get<sim::PredictiveData>()->received; }

    const std::string data = SampleData(3000);
    WebServer web;
};

TEST_F(PredictiveData, ReachesTheModuleByteForByte) {
    Want("/pgps");
    ASSERT_TRUE(Eventually([&] { return !Received().empty(); }));
    EXPECT_EQ(Received().at(0).number, 2);
    EXPECT_TRUE(Received().at(0).data == data);
    WaitForCommand("ATE1");
    EXPECT_THAT(modem.Commands(), ElementsAre("ATE0", "AT*EEGPSEEDATA=1,2,3000", "ATE1"));
    EXPECT_EQ(client.CountEvents(TRV_EVENT_GPS_ASSISTANCE_DATA_EVENT), 0u);
}

TEST_F(PredictiveData, IsFetchedOnlyWhenAClientAllowsIt) {
    EXPECT_EQ(client.Request(TRV_CMD_ENABLE_ASSISTED_GPS_DATA_EVENT).ErrorCode, TRV_NO_ERRORS);
    EXPECT_EQ(client.Request(TRV_CMD_GET_ASSISTED_GPS_DATA_EVENT_STATE).payload, Words(1));
    // An answer while nobody asks is dropped; a short one is refused.
    EXPECT_EQ(client.Request(TRV_CMD_ALLOW_ASSISTED_GPS_DATA_DOWNLOAD, Words(1)).ErrorCode, TRV_NO_ERRORS);
    EXPECT_EQ(client.Request(TRV_CMD_ALLOW_ASSISTED_GPS_DATA_DOWNLOAD, Bytes{1, 0}).ErrorCode,
              TRV_INVALID_PARAMETER);

    Want("/pgps", 5);
    EXPECT_TRUE(client.WaitForEvent(TRV_EVENT_GPS_ASSISTANCE_DATA_EVENT).payload.empty());
    EXPECT_EQ(web.Requests("/pgps"), 0u);
    EXPECT_EQ(client.Request(TRV_CMD_ALLOW_ASSISTED_GPS_DATA_DOWNLOAD, Words(1)).ErrorCode, TRV_NO_ERRORS);
    ASSERT_TRUE(Eventually([&] { return !Received().empty(); }));
    EXPECT_EQ(Received().at(0).number, 5);

    // A refusal, and then no answer at all.
    client.ForgetEvents();
    Want("/pgps");
    client.WaitForEvent(TRV_EVENT_GPS_ASSISTANCE_DATA_EVENT);
    EXPECT_EQ(client.Request(TRV_CMD_ALLOW_ASSISTED_GPS_DATA_DOWNLOAD, Words(0)).ErrorCode, TRV_NO_ERRORS);
    WaitForLog("PGPS data download failed - not allowed");
    client.ForgetEvents();
    Want("/pgps");
    client.WaitForEvent(TRV_EVENT_GPS_ASSISTANCE_DATA_EVENT);
    AdvanceUntil([&] { return CountInLog("PGPS data download failed - not allowed") == 2; }, 5000);
    EXPECT_EQ(CountInLog("GPS data download not allowed!"), 1u);
    EXPECT_EQ(web.Requests("/pgps"), 1u);
    EXPECT_EQ(Received().size(), 1u);

    EXPECT_EQ(client.Request(TRV_CMD_DISABLE_ASSISTED_GPS_DATA_EVENT).ErrorCode, TRV_NO_ERRORS);
    EXPECT_EQ(client.Request(TRV_CMD_GET_ASSISTED_GPS_DATA_EVENT_STATE).payload, Words(0));
}

TEST_F(PredictiveData, AnOpenQuestionIsRefusedWhenTheModuleGoes) {
    EXPECT_EQ(client.Request(TRV_CMD_ENABLE_ASSISTED_GPS_DATA_EVENT).ErrorCode, TRV_NO_ERRORS);
    Want("/pgps");
    client.WaitForEvent(TRV_EVENT_GPS_ASSISTANCE_DATA_EVENT);
    modem.Unplug();
    WaitForLog("PGPS data download failed - not allowed");
    EXPECT_EQ(CountInLog("GPS data download not allowed!"), 0u);
    EXPECT_EQ(web.Requests("/pgps"), 0u);
}

TEST_F(PredictiveData, ARefusedDataCommandSkipsTheBlockAndStillTurnsEchoOn) {
    modem.FailNext("*EEGPSEEDATA=1,");
    Want("/pgps");
    WaitForCommand("ATE1");
    EXPECT_THAT(modem.Commands(), ElementsAre("ATE0", "AT*EEGPSEEDATA=1,2,3000", "ATE1"));
    EXPECT_TRUE(Received().empty());
    WaitForLog("Command error, but continue, we must finish what we started!");
}

TEST_F(PredictiveData, IsTriedAgainAfterAFailedDownload) {
    size_t calls = 0;
    web.On("/flaky", [&](const httplib::Request&, httplib::Response& response) {
        response.status = ++calls == 1 ? 503 : 200;
        response.set_content(data, "application/octet-stream");
    });
    Want("/flaky");
    WaitForLog("PGPS data download failed - couldn't get file (attempt 1, url " + web.Url("/flaky") + ")");
    AdvanceUntil([&] { return !Received().empty(); }, 5000);
    EXPECT_TRUE(Received().at(0).data == data);
    WaitForLog("PGPS data successfully downloaded (attempt 2, url " + web.Url("/flaky") + ", size 3000)");

    // An empty file is not tried again.
    web.Serve("/empty", "");
    Want("/empty");
    WaitForLog("PGPS data download failed - no data received (attempt 1");
    EXPECT_EQ(web.Requests("/empty"), 1u);
}

}  // namespace
}  // namespace trv::test
