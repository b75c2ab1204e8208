// The GPS object's requests that the round trip of the objects test leaves alone, against the real service.

#include "tests/SDK/support/outputs.h"
#include "tests/rig/service_test.h"

namespace trv::test {
namespace {

using testing::Contains;

struct GpsObject : ServiceTest {
    GpsObject() {
        StartWithModem();
        EXPECT_TRUE(AwaitClientLibrary());
    }
    Outputs out;
};

TEST_F(GpsObject, FindsThePortReadsTheOlderSupportFlagsAndAnswersTheNetwork) {
    const auto gps = Own(IMbnGpsGetNew());
    EXPECT_EQ(out(gps->GetComPort(out[0])), "7");
    // Standalone, LTO and SUPL; with predictive data the module needs no LTO.
    EXPECT_EQ(out(gps->GetSupportedGpsTypes(out[0])), "1 0 1");

    modem.AnswerNext("AT*E2GPSSUPLNIREPLY=4,1", sim::Ok());
    EXPECT_EQ(gps->SendSuplNotificationResponse(4, 1), MBN_OK);
    EXPECT_THAT(modem.Commands(), Contains("AT*E2GPSSUPLNIREPLY=4,1"));
    modem.FailNext("AT*E2GPSSUPLNIREPLY=5,0");
    EXPECT_NE(gps->SendSuplNotificationResponse(5, 0), MBN_OK);
}

}  // namespace
}  // namespace trv::test
