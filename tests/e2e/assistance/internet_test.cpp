// The watch on the PC's internet connection, which the module's predictive GPS needs.

#include "tests/rig/service_test.h"

namespace trv::test {
namespace {

using InternetMonitor = ServiceTest;

void SetOnline(sim::Modem& modem, bool online) {
    modem.SetDevice("internet", online ? "[internet]\nconnected = true" : "[internet]\nconnected = false");
}

// The closing count of 2 covers the start and the return online, so no report is repeated in
// between.
TEST_F(InternetMonitor, TellsTheModuleWhenThePcGoesOnlineAndOffline) {
    SetOnline(modem, true);
    StartWithModem();
    WaitForLog("Internet is  available");

    SetOnline(modem, false);
    WaitForCommand("AT*EEGPSEEDATA=0");
    WaitForLog("Internet is not available");
    SetOnline(modem, true);
    WaitForCommand("AT*EEGPSEEDATA=1");
    EXPECT_EQ(CountInLog("Internet is  available"), 2u);
}

TEST_F(InternetMonitor, PollsTwentyOneTimesAfterAChangeAndThenWaitsForTheNext) {
    SetOnline(modem, false);
    StartWithModem();
    const std::string poll = "Internet connection not available, retries ";
    // The retries count down from 20 to 0, which makes 21 polls.
    AdvanceUntil([&] { return CountInLog(poll) >= 21; }, 2000);
    // Nothing more comes until the next change, whatever the time.
    for (int i = 0; i < 5; ++i)
        Advance(60000);
    // A change to an unrelated device is enough to start the countdown again at 20.
    modem.SetDevice("other", "[other]\nchanged = true");
    WaitForLog("IP Address table changed");
    WaitForLog(poll + "20", 2);

    const std::string log = Log();
    const std::string before = log.substr(0, log.find("IP Address table changed"));
    size_t at = 0;
    for (int retries = 20; retries >= 0; --retries) {
        // Searching on from the last match proves the descending order, and the line end keeps "2"
        // from matching "20".
        at = before.find(poll + std::to_string(retries) + "\r\n", at);
        ASSERT_NE(at, std::string::npos) << retries;
    }
    EXPECT_EQ(before.find(poll, at + 1), std::string::npos);
    // The PC was offline from the start and stayed so, so the module is told nothing.
    EXPECT_EQ(modem.Count("AT*EEGPSEEDATA"), 0u);
}

}  // namespace
}  // namespace trv::test
