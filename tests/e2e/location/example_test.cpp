/*
 * Runs the built get-fix program against the service and its simulated modem, and judges it by its
 * exit code, its printed text and what reached the modem.
 */
#include "sim/gps.h"
#include "tests/rig/service_test.h"

namespace trv::test {
namespace {

using testing::HasSubstr;

using GpsExample = ServiceTest;

// The example client, as the demo runs it.
TEST_F(GpsExample, GetsAFixAndSwitchesTheReceiverOff) {
    StartWithModem();
    ChildProcess example{{LinuxBinary("get-fix"), "2"}};
    EXPECT_EQ(example.Wait(), 0) << example.Output();
    EXPECT_THAT(
        example.Output(),
        HasSubstr("Latitude 48.117300 N, longitude 11.516666 E, altitude 545 m, accuracy 10 m and 15 m"));
    // The program's argument 2 arrives as the second value, the fix interval; the 1 is the mode.
    EXPECT_EQ(modem.Count("AT*E2GPSCTL=1,2"), 1u);
    EXPECT_EQ(modem.Get<sim::Gps>()->mode, 0);
}

TEST_F(GpsExample, SaysWhichStepFailed) {
    StartWithModem();
    modem.FailNext("*E2GPSCTL=1");
    ChildProcess example{{LinuxBinary("get-fix")}};
    EXPECT_EQ(example.Wait(), 1);
    EXPECT_THAT(example.Output(), HasSubstr("SetMode failed"));
    EXPECT_THAT(example.Output(), HasSubstr("A step failed."));
}

}  // namespace
}  // namespace trv::test
