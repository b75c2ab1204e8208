// The client library's GPS objects against the real service: each method that makes a GPS request gets its
// answer from what the simulated receiver holds.

#include "sim/gps.h"
#include "platform/registry.h"
#include "tests/SDK/support/journal.h"
#include "tests/rig/service_test.h"

namespace trv::test {
namespace {

using testing::Contains;

struct GpsObjects : ServiceTest {
    GpsObjects() {
        StartWithModem();
        // The library of this process finds the service through the stand-in PC.
        EXPECT_TRUE(Eventually([] {
            uint32_t state = 0;
            return Own(IMbnRegistrationGetNew())->GetRegisterState(&state) == MBN_OK;
        }));
    }
    Outputs out;
};

TEST_F(GpsObjects, EachRequestOfTheReceiverIsAnswered) {
    const auto gps = Own(IMbnGpsGetNewEx_1());
    const auto sensing = Own(IMbnGpsAutoSensingGetNew());

    EXPECT_EQ(out(gps->GetComPort(out[0])), "7");
    EXPECT_EQ(out(gps->GetGpsStatus(out[0])), "0 1 0 0 0");
    // With predictive data the module needs no LTO.
    EXPECT_EQ(out(gps->GetSupportedGpsTypes(out[0])), "1 0 1");
    EXPECT_EQ(out(gps->GetSupportedGpsTypesEx_1(out[0])), "1 0 1 1 1");

    Journal journal;
    journal.Subscribe({MBN_EVENT_TYPE_GPS_EVENTS});
    EXPECT_EQ(journal.Completion(gps->SetMode(GPS_MODE_STANDALONE, 5, &journal.requestId)), "7 SetMode 0");
    client.WaitForEvent(TRV_EVENT_GPS_STATUS, [](const Received& event) {
        return event.Word(0) == GPS_STATUS_TRACKING && event.Word(2) == GPS_MODE_STANDALONE;
    });
    EXPECT_THAT(modem.Commands(), Contains("AT*E2GPSCTL=1,5"));
    EXPECT_EQ(out(gps->GetGpsStatus(out[0])), "1 5 2 1 0");
    EXPECT_EQ(out(gps->GetPosition(out[0])), "48.12N 11.52E 545 10 15");

    EXPECT_EQ(gps->SetSuplConfig({1, 0}, MBN_TEXT("supl.example.org"), MBN_TEXT(""), MBN_TEXT(""),
                                 MBN_TEXT("supl.apn"), MBN_TEXT("00111")),
              MBN_OK);
    EXPECT_THAT(modem.Commands(), Contains("AT*E2GPSSUPL=1,2,\"supl.example.org\",0"));
    EXPECT_EQ(out(gps->GetSuplConfig(out[0], out[1], out[2], out[3], out[4], out[5])),
              "1 0 'supl.example.org' '' '' 'supl.apn' '00111'");

    modem.AnswerNext("AT*E2GPSSUPLNIREPLY=4,1", sim::Ok());
    EXPECT_EQ(gps->SendSuplNotificationResponse(4, 1), MBN_OK);
    EXPECT_THAT(modem.Commands(), Contains("AT*E2GPSSUPLNIREPLY=4,1"));

    EXPECT_EQ(out(sensing->GetGpsAutoSensingConfig(out[0])), "0 1 1");
    const GpsAutoSensingConfig config{1, GPS_MODE_STANDALONE, 7};
    EXPECT_EQ(sensing->SetGpsAutoSensingConfig(&config), MBN_OK);
    EXPECT_EQ(out(sensing->GetGpsAutoSensingConfig(out[0])), "1 1 7");

    EXPECT_EQ(journal.Completion(gps->SetMode(GPS_MODE_OFF, 1, &journal.requestId)), "7 SetMode 0");
    EXPECT_THAT(modem.Commands(), Contains("AT*E2GPSCTL=0,1"));
}

}  // namespace
}  // namespace trv::test
