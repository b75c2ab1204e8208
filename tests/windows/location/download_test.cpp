// The downloads of GPS assistance data through the Windows service's own HTTP libraries.

#include "sim/predictive_data.h"
#include "tests/e2e/assistance/web_server.h"
#include "tests/rig/wine_test.h"

namespace trv::test {
namespace {

using WindowsDownloads = WineTest;

TEST_F(WindowsDownloads, FetchPredictiveDataForTheModuleWhole) {
    std::string data;
    for (int i = 0; data.size() < 20000; ++i)
        data += static_cast<char>(i * 13 % 256);
    WebServer web;
    web.Serve("/pgps", data);
    StartWithModem();

    modem.Report("*EEGPSEEDATA: 1,3,\"" + web.Url("/pgps") + "\"");
    ASSERT_TRUE(Eventually([&] { return !modem.Get<sim::PredictiveData>()->received.empty(); }));
    EXPECT_EQ(modem.Get<sim::PredictiveData>()->received.at(0).number, 3);
    EXPECT_TRUE(modem.Get<sim::PredictiveData>()->received.at(0).data == data);
    EXPECT_EQ(web.Requests("/pgps"), 1u);
}

}  // namespace
}  // namespace trv::test
