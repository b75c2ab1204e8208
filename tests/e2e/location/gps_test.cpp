// The GPS receiver through the service: its modes, status, position, support, SUPL settings and auto-sensing.

#include <bit>

#include "platform/registry.h"
#include "sim/gps.h"
#include "tests/rig/service_test.h"

namespace trv::test {
namespace {

using testing::Contains;
using testing::ElementsAre;

constexpr os::RegistryPath kGpsPortKey{"Devices\\COM7"};

struct Position {
    double latitude;
    char latitudeHemisphere;
    double longitude;
    char longitudeHemisphere;
    int32_t altitude, horizontal, vertical;

    static Position From(const Received& answer) {
        PayloadReader in{answer.payload};
        Position p{};
        p.latitude = std::bit_cast<double>(in.U64());
        p.latitudeHemisphere = static_cast<char>(in.U8());
        p.longitude = std::bit_cast<double>(in.U64());
        p.longitudeHemisphere = static_cast<char>(in.U8());
        p.altitude = static_cast<int32_t>(in.U32());
        p.horizontal = static_cast<int32_t>(in.U32());
        p.vertical = static_cast<int32_t>(in.U32());
        EXPECT_TRUE(in.Ok() && answer.payload.size() == 30);
        return p;
    }
};

struct Gps : ServiceTest {
    void Start(sim::Modem::Variant variant = sim::Modem::Current) {
        StartWithModem(variant);
        client.ForgetEvents();
    }
    /// Waits for the status event that says so.
    Received WaitForStatus(int32_t status, int32_t mode) {
        return client.WaitForEvent(TRV_EVENT_GPS_STATUS, [=](const Received& event) {
            return event.Word(0) == status && event.Word(2) == mode;
        });
    }
    sim::Locked<sim::Gps> Receiver() { return modem.Get<sim::Gps>(); }
};

TEST_F(Gps, EachModeStartsAndGivesAPosition) {
    Start();
    for (const int32_t mode : {GPS_MODE_STANDALONE, GPS_MODE_SUPL, GPS_MODE_PGPS}) {
        EXPECT_EQ(client.Request(TRV_CMD_SET_GPS_MODE, Words(mode, 5)).ErrorCode, TRV_NO_ERRORS) << mode;
        WaitForStatus(GPS_STATUS_TRACKING, mode);
        EXPECT_EQ(Receiver()->mode, mode);
        const Received answer = client.Request(TRV_CMD_GET_GPS_POSITION);
        ASSERT_EQ(answer.ErrorCode, TRV_NO_ERRORS) << mode;
        const Position position = Position::From(answer);
        EXPECT_EQ(position.latitude, 48.1173);
        EXPECT_EQ(position.latitudeHemisphere, 'N');
        EXPECT_EQ(position.longitude, 11.516666);
        EXPECT_EQ(position.longitudeHemisphere, 'E');
        EXPECT_THAT((std::array{position.altitude, position.horizontal, position.vertical}),
                    ElementsAre(545, 10, 15));
    }
    EXPECT_THAT(modem.Commands(), Contains("AT*E2GPSSTAT=1"));
    EXPECT_EQ(modem.Count("AT*E2GPSCTL=3,5"), 1u);
    EXPECT_EQ(client.Request(TRV_CMD_GET_GPS_STATUS).payload,
              Words(GPS_MODE_PGPS, 5, GPS_STATUS_TRACKING, 1, 0));

    EXPECT_EQ(client.Request(TRV_CMD_SET_GPS_MODE, Words(GPS_MODE_OFF)).ErrorCode, TRV_NO_ERRORS);
    EXPECT_EQ(modem.Count("AT*E2GPSCTL=0"), 1u);
    EXPECT_EQ(Receiver()->mode, GPS_MODE_OFF);
}

TEST_F(Gps, RefusesWhatItCannotDoAndFallsBackWhenTheModuleGivesUp) {
    Receiver()->ltoSupported = false;
    Start();
    for (const auto& [payload, result] : {std::pair{Bytes{1, 0}, TRV_INVALID_PARAMETER},
                                          {Words(5), TRV_INVALID_PARAMETER},
                                          {Words(GPS_MODE_LTO), TRV_NOT_SUPPORTED}})
        EXPECT_EQ(client.Request(TRV_CMD_SET_GPS_MODE, payload).ErrorCode, result);
    EXPECT_EQ(modem.Count("AT*E2GPSCTL="), 0u);

    // Without an interval the one-argument form is sent, and the interval is 1.
    EXPECT_EQ(client.Request(TRV_CMD_SET_GPS_MODE, Words(GPS_MODE_STANDALONE)).ErrorCode, TRV_NO_ERRORS);
    EXPECT_EQ(modem.Count("AT*E2GPSCTL=1"), 1u);
    // Its fix first: reported during the next request, it would tell the service that standalone, not SUPL, is
    // the mode that the module turns off.
    WaitForStatus(GPS_STATUS_TRACKING, GPS_MODE_STANDALONE);

    // The module's whole answer, CME error and all; then standalone in the place of SUPL.
    modem.FailNext("*E2GPSCTL=3", "+CME ERROR: 100");
    EXPECT_EQ(client.Request(TRV_CMD_SET_GPS_MODE, Words(GPS_MODE_SUPL, 2)).ErrorCode, CmeError(100));
    const Received fallback = client.WaitForEvent(TRV_EVENT_GPS_STATUS, [](const Received& event) {
        return event.Word(2) == GPS_MODE_OFF && event.Word(3) == 1;
    });
    WaitForCommand("AT*E2GPSCTL=1,2");
    WaitForStatus(GPS_STATUS_TRACKING, GPS_MODE_STANDALONE);
}

TEST_F(Gps, StatusAndPositionSayWhatIsNotKnown) {
    Receiver()->fixDelayMs = 0;
    Start();
    modem.FailNext("*E2GPSCTL?");
    const Received status = client.Request(TRV_CMD_GET_GPS_STATUS);
    EXPECT_EQ(status.ErrorCode, TRV_AT_ERROR);
    EXPECT_EQ(status.payload, Words(-1, 1, GPS_STATUS_OFF, 0, 0));

    ASSERT_EQ(client.Request(TRV_CMD_SET_GPS_MODE, Words(GPS_MODE_STANDALONE, 1)).ErrorCode, TRV_NO_ERRORS);
    WaitForStatus(GPS_STATUS_SEARCHING, GPS_MODE_STANDALONE);
    // The module would give a position, but while it searches that is not yet a fix.
    modem.AnswerNext("*E2GPSPOS?", {{R"(*E2GPSPOS: 1,"1","E","2","N","3","4","5")"}});
    EXPECT_EQ(client.Request(TRV_CMD_GET_GPS_POSITION).ErrorCode, TRV_NO_VALID_DATA);
    modem.FailNext("*E2GPSPOS?");
    EXPECT_EQ(client.Request(TRV_CMD_GET_GPS_POSITION).ErrorCode, TRV_NO_VALID_DATA);

    Receiver()->FindFix();
    WaitForStatus(GPS_STATUS_TRACKING, GPS_MODE_STANDALONE);
    modem.FailNext("*E2GPSPOS?");
    EXPECT_EQ(client.Request(TRV_CMD_GET_GPS_POSITION).ErrorCode, TRV_AT_ERROR);
}

TEST_F(Gps, SupportIsAskedOnceAndTheSettingsCanSwitchModesOff) {
    Receiver()->modes = "(0,1,2,3)";
    os::WriteRegistry(os::kProductKey, "GPSSupport", 4u);
    Start();
    // Standalone, LTO, SUPL, single shots and PGPS; the module was asked when its SIM was ready.
    EXPECT_EQ(client.Request(TRV_CMD_GET_GPS_SUPPORT).payload, Words(1, 1, 0, 1, 0));
    EXPECT_EQ(modem.Count("AT*E2GPSCTL=?"), 0u);
    EXPECT_EQ(client.Request(TRV_CMD_SET_GPS_MODE, Words(GPS_MODE_SUPL)).ErrorCode, TRV_NOT_SUPPORTED);
    StopService();

    // With predictive data there is no need for LTO; a refusal of the module is not remembered. The first
    // refusal is at the start.
    Receiver()->modes = "(0-4)";
    os::DeleteRegistryValue(os::kProductKey, "GPSSupport");
    modem.AnswerNext("*E2GPSSUPL=?", sim::CmeError(263));
    modem.AnswerNext("*E2GPSSUPL=?", sim::CmeError(263));
    Start();
    const Received refused = client.Request(TRV_CMD_GET_GPS_SUPPORT);
    EXPECT_EQ(refused.ErrorCode, TRV_INTERNAL_ERROR);
    EXPECT_EQ(refused.payload, Words(1, 0, 0, 1, 1));
    EXPECT_EQ(client.Request(TRV_CMD_GET_GPS_SUPPORT).payload, Words(1, 0, 1, 1, 1));
    EXPECT_EQ(client.Request(TRV_CMD_GET_GPS_SUPPORT).payload, Words(1, 0, 1, 1, 1));
    EXPECT_EQ(modem.Count("AT*E2GPSCTL=?"), 2u);
}

TEST_F(Gps, SuplSettingsWithoutAProfileAreEmpty) {
    Start();
    const Received answer = client.Request(TRV_CMD_GET_GPS_SUPL_CONFIG);
    EXPECT_EQ(answer.ErrorCode, TRV_NO_ERRORS);
    EXPECT_EQ(answer.payload, PayloadWriter{}.U32(0).U32(0).Raw(Bytes(5)).Align().U32(1).U32(0).Take());
    EXPECT_EQ(answer.payload.size(), 24u);
    EXPECT_EQ(client.Request(TRV_CMD_GET_GPS_SUPL_CONFIG, Words(1)).ErrorCode, TRV_INVALID_PARAMETER);
}

TEST_F(Gps, ANetworkRequestForThePositionReachesTheClients) {
    Start();
    for (const char* requestor : {"FEFF00410042", "FFFE41004200", "00410042"}) {
        modem.Report(std::string{"*E2GPSSUPLNI: 1,7,2,1,\""} + requestor + "\",0,\"\"");
        const Received event = client.WaitForEvent(TRV_EVENT_GPS_SUPL_NOTIFICATION);
        EXPECT_EQ(event.payload, PayloadWriter{}.U32(7).U32(2).U32(1).U32(0).Text16(u"AB").Text16(u"").Take())
            << requestor;
    }
    modem.Report("*E2GPSSUPLNI: 1,7");
    WaitForLog("Parse error on *E2GPSSUPLNI - message_type");
    EXPECT_EQ(client.CountEvents(TRV_EVENT_GPS_SUPL_NOTIFICATION), 0u);
}

TEST_F(Gps, OpeningAndClosingTheGpsPortSwitchesGps) {
    os::CreateRegistryKey(kGpsPortKey);
    os::WriteRegistry(kGpsPortKey, "OpenHandles", 0u);
    Start();
    EXPECT_EQ(client.Request(TRV_CMD_GET_GPS_AUTOSENSING).payload, Words(0, 1, 1));
    // A mode that the module does not have is refused, and nothing is stored.
    Receiver()->ltoSupported = false;
    EXPECT_EQ(client.Request(TRV_CMD_SET_GPS_AUTOSENSING, Words(1, 2)).ErrorCode, TRV_INVALID_PARAMETER);
    EXPECT_EQ(client.Request(TRV_CMD_SET_GPS_AUTOSENSING, Words(1)).ErrorCode, TRV_INVALID_PARAMETER);
    EXPECT_EQ(client.Request(TRV_CMD_GET_GPS_AUTOSENSING).payload, Words(0, 1, 1));
    ASSERT_EQ(client.Request(TRV_CMD_SET_GPS_AUTOSENSING, Words(1, 1, 7)).ErrorCode, TRV_NO_ERRORS);
    EXPECT_EQ(client.Request(TRV_CMD_GET_GPS_AUTOSENSING).payload, Words(1, 1, 7));

    for (int round = 0; round < 2; ++round) {
        os::WriteRegistry(kGpsPortKey, "OpenHandles", 1u);
        WaitForStatus(GPS_STATUS_TRACKING, GPS_MODE_STANDALONE);
        EXPECT_EQ(modem.Count("AT*E2GPSCTL=1,7"), 1u);
        // A second application changes nothing.
        os::WriteRegistry(kGpsPortKey, "OpenHandles", 2u);
        os::WriteRegistry(kGpsPortKey, "OpenHandles", 0u);
        WaitForStatus(GPS_STATUS_OFF, GPS_MODE_OFF);
        EXPECT_EQ(modem.Count("AT*E2GPSCTL=1,7"), 1u);
        EXPECT_EQ(modem.Count("AT*E2GPSCTL=0"), 1u);

        // The module goes and comes back.
        modem.Unplug();
        client.WaitForEvent(TRV_EVENT_MODULE_STATE, MODULE_STATE_ABSENT);
        modem.Plug();
        AwaitModem();
        modem.ClearCommands();
        client.ForgetEvents();
    }
}

TEST_F(Gps, AClosedGpsPortStopsGpsOnceWhileTheStopIsUnderWay) {
    constexpr char kClosedLook[] = "Open handles 0, GPS mode 1, Auto Sensing Enabled";
    os::CreateRegistryKey(kGpsPortKey);
    os::WriteRegistry(kGpsPortKey, "OpenHandles", 0u);
    Start();
    ASSERT_EQ(client.Request(TRV_CMD_SET_GPS_AUTOSENSING, Words(1, GPS_MODE_STANDALONE)).ErrorCode,
              TRV_NO_ERRORS);
    os::WriteRegistry(kGpsPortKey, "OpenHandles", 1u);
    WaitForStatus(GPS_STATUS_TRACKING, GPS_MODE_STANDALONE);

    // The module takes the stop and keeps its answer back, so the receiver still runs as far as the service
    // knows, while the port is looked at again.
    modem.IgnoreNext("AT*E2GPSCTL=0");
    os::WriteRegistry(kGpsPortKey, "OpenHandles", 0u);
    WaitForCommand("AT*E2GPSCTL=0");
    const size_t looks = CountInLog(kClosedLook);
    os::WriteRegistry(kGpsPortKey, "OpenHandles", 0u);
    WaitForLog(kClosedLook, looks + 1);
    // A look that begins after the one just seen, so that that one has decided.
    os::WriteRegistry(kGpsPortKey, "OpenHandles", 0u);
    WaitForLog(kClosedLook, looks + 2);

    // The answer comes with the report of the receiver off, as after any stop, so that a look that the
    // registry's notifications set off only now finds nothing left to stop.
    modem.Send("\r\nOK\r\n\r\n*E2GPSSTAT: 1,0,0,0,0\r\n");
    // Queued behind whatever the looks queued.
    EXPECT_EQ(client.Request(TRV_CMD_GET_MODEL).Text(), "K9000");
    EXPECT_EQ(modem.Count("AT*E2GPSCTL=0"), 1u);
}

TEST_F(Gps, AutoSensingHoldsTheFixIntervalToWhatTheModeTakes) {
    os::CreateRegistryKey(kGpsPortKey);
    Start();
    WaitForLog("\t8\t1\tTP_GetDeviceRegKey\tFound device \"Mobile Broadband GPS Port\"\r\n");
    struct Case {
        int32_t mode, interval;
        const char* sent;
    };
    for (const auto& [mode, interval, sent] :
         {Case{GPS_MODE_STANDALONE, 75, "AT*E2GPSCTL=1,1"}, {GPS_MODE_SUPL, 1, "AT*E2GPSCTL=3,2"}}) {
        ASSERT_EQ(client.Request(TRV_CMD_SET_GPS_AUTOSENSING, Words(1, mode, interval)).ErrorCode,
                  TRV_NO_ERRORS);
        // What was asked for is stored as it is.
        EXPECT_EQ(client.Request(TRV_CMD_GET_GPS_AUTOSENSING).payload, Words(1, mode, interval));
        os::WriteRegistry(kGpsPortKey, "OpenHandles", 1u);
        WaitForStatus(GPS_STATUS_TRACKING, mode);
        EXPECT_EQ(modem.Count(sent), 1u) << sent;
        os::WriteRegistry(kGpsPortKey, "OpenHandles", 0u);
        WaitForStatus(GPS_STATUS_OFF, GPS_MODE_OFF);
    }
}

TEST_F(Gps, TheAutoSensingMonitorSaysFarewellOnlyWhenItEndsAsItShould) {
    constexpr char kFarewell[] = "Autosense thread ending operation. Farewell evil world!!";
    Start();
    WaitForLog("Autosensing registry setup successful");
    ASSERT_EQ(client.Request(TRV_CMD_SET_GPS_AUTOSENSING, Words(0)).ErrorCode, TRV_NO_ERRORS);
    EXPECT_EQ(CountInLog(kFarewell), 1u);

    // A GPS port that goes while the monitor watches it ends the monitor on a failure.
    ASSERT_EQ(client.Request(TRV_CMD_SET_GPS_AUTOSENSING, Words(1, GPS_MODE_STANDALONE)).ErrorCode,
              TRV_NO_ERRORS);
    WaitForLog("Autosensing registry setup successful", 2);
    modem.SetDevice("gps port", "");
    TestPc::Set("GPSAutoSensingFixInterval", 1u);
    WaitForLog("Failed to register for device registry change. Error");
    ASSERT_EQ(client.Request(TRV_CMD_SET_GPS_AUTOSENSING, Words(0)).ErrorCode, TRV_NO_ERRORS);
    EXPECT_EQ(CountInLog(kFarewell), 1u);
}

TEST_F(Gps, TheOlderModuleGivesAFixFromItsNmeaPort) {
    Receiver()->fixDelayMs = 0;
    Start(sim::Modem::Older);
    ASSERT_EQ(client.Request(TRV_CMD_SET_GPS_MODE, Words(GPS_MODE_STANDALONE, 1)).ErrorCode, TRV_NO_ERRORS);
    EXPECT_EQ(client.Request(TRV_CMD_GET_GPS_POSITION).ErrorCode, TRV_NO_VALID_DATA);
    WaitForLog("Open GPS port done, error code = 0");

    // One byte at a time; the accuracies are the dilutions of the NMEA fix.
    Receiver()->SendNmea(
        "$GPGGA,123519,5918.000,S,01806.000,W,1,08,0.9,12.9,M,46.9,M,,*7A\r\n"
        "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39\r\n",
        1);
    WaitForStatus(GPS_STATUS_TRACKING, GPS_MODE_STANDALONE);
    EXPECT_EQ(CountInLog("\tUpdatePositionValues\t New GPS fix found in NMEA signaling to upper layers.\r\n"),
              1u);
    const Received answer = client.Request(TRV_CMD_GET_GPS_POSITION);
    ASSERT_EQ(answer.ErrorCode, TRV_NO_ERRORS);
    const Position position = Position::From(answer);
    EXPECT_DOUBLE_EQ(position.latitude, 59.3);
    EXPECT_EQ(position.latitudeHemisphere, 'S');
    EXPECT_DOUBLE_EQ(position.longitude, 18.1);
    EXPECT_EQ(position.longitudeHemisphere, 'W');
    EXPECT_THAT((std::array{position.altitude, position.horizontal, position.vertical}),
                ElementsAre(12, 25, 13));
    // The older module's own status report still says that it searches.
    EXPECT_EQ(client.Request(TRV_CMD_GET_GPS_STATUS).payload, Words(GPS_MODE_STANDALONE, 1, 1, 0, 0));

    EXPECT_EQ(client.Request(TRV_CMD_SET_GPS_MODE, Words(GPS_MODE_OFF)).ErrorCode, TRV_NO_ERRORS);
    WaitForLog("Close of GPS port OK");
    EXPECT_EQ(client.Request(TRV_CMD_GET_GPS_POSITION).ErrorCode, TRV_NO_VALID_DATA);
    EXPECT_EQ(client.Request(TRV_CMD_GET_GPS_AUTOSENSING).ErrorCode, TRV_NOT_SUPPORTED);
}

// The older module does not say its mode: the service goes by the one that it last knew.
TEST_F(Gps, TheOlderModuleIsInNoKnownModeAfterAFailedModeQuery) {
    Start(sim::Modem::Older);
    ASSERT_EQ(client.Request(TRV_CMD_SET_GPS_MODE, Words(GPS_MODE_STANDALONE, 1)).ErrorCode, TRV_NO_ERRORS);
    WaitForStatus(GPS_STATUS_SEARCHING, GPS_MODE_STANDALONE);
    // The service then stops while it reads the GPS port: that must end its reader too.
    WaitForLog("Open GPS port done, error code = 0");

    modem.FailNext("*E2GPSCTL?");
    const Received status = client.Request(TRV_CMD_GET_GPS_STATUS);
    EXPECT_EQ(status.ErrorCode, TRV_AT_ERROR);
    EXPECT_EQ(status.Word(0), -1);
    modem.Report("*E2GPSSTAT: 1,0,0");
    const Received event = client.WaitForEvent(
        TRV_EVENT_GPS_STATUS, [](const Received& each) { return each.Word(0) == GPS_STATUS_OFF; });
    EXPECT_EQ(event.Word(2), GPS_MODE_OFF);
}

}  // namespace
}  // namespace trv::test
