#include <gmock/gmock.h>

#include "Service/core/data_cache.h"
#include "Service/core/module_state.h"
#include "Service/link/at_gps.h"
#include "Service/link/nmea.h"
#include "Service/link/transport.h"

namespace trv {
namespace {

using testing::ElementsAre;

struct GpsAnswers : testing::Test {
    /// The lines, then OK; the final result.
    ErrorCode Answer(CAtCmd& command, std::initializer_list<std::string_view> lines) {
        for (const std::string_view line : lines)
            command.TakeLine(line, state);
        command.TakeLine("OK", state);
        return command.m_nAtErrorCode;
    }

    os::Event event;
    Catalog catalog;
    CCmdHandler queue{event, catalog};
    CDataCache cache;
    CModuleState state{queue, cache};
};

TEST_F(GpsAnswers, ModesComeAsARangeOrAList) {
    using Modes = std::array<bool, 4>;
    for (const auto& [line, modes] : {std::pair{"*E2GPSCTL: (1-4)", Modes{true, true, true, true}},
                                      {"*E2GPSCTL: (0-4),(1-60)", Modes{true, true, true, true}},
                                      {"*E2GPSCTL: (1,3)", Modes{true, false, true, false}},
                                      {"*E2GPSCTL: (0,2,9)", Modes{false, true, false, false}},
                                      {"*E2GPSCTL: (2)", Modes{false, true, false, false}},
                                      {"*E2GPSCTL: 1-4", Modes{}},
                                      {"*E2GPSCTL: (1;2)", Modes{}}}) {
        CAtCmdGSPSupport support;
        // A malformed list is only logged.
        EXPECT_EQ(Answer(support, {line}), TRV_NO_ERRORS) << line;
        EXPECT_EQ(support.m_modeSupported, modes) << line;
    }
}

TEST_F(GpsAnswers, APositionIsTakenOnlyWhenValidAndWhole) {
    CAtCmdGPSPosition position;
    EXPECT_EQ(Answer(position, {R"(*E2GPSPOS: 1,"18.1","W","59.3","S","12","30","40")"}), TRV_NO_ERRORS);
    EXPECT_EQ(position.m_longitude, 18.1);
    EXPECT_EQ(position.m_longitudeHemi, 'W');
    EXPECT_EQ(position.m_latitude, 59.3);
    EXPECT_EQ(position.m_latitudeHemi, 'S');
    EXPECT_THAT((std::array{position.m_altitude, position.m_horizontalUncert, position.m_verticalUncert}),
                ElementsAre(12, 30, 40));

    // No fix carries no position, and the last one stays.
    EXPECT_EQ(Answer(position, {"*E2GPSPOS: 0"}), TRV_NO_ERRORS);
    EXPECT_EQ(position.m_valid, 0);
    EXPECT_EQ(position.m_latitude, 59.3);

    for (const char* line :
         {R"(*E2GPSPOS: 1,"18.1","W","59.3","S","12","30")",
          R"(*E2GPSPOS: 1,"east","E","59.3","N","1","2","3")",
          R"(*E2GPSPOS: 1,"18.1","W","59.3","S","12","30","12345678901234567890")", "*E2GPSPOS: x"}) {
        CAtCmdGPSPosition bad;
        EXPECT_EQ(Answer(bad, {line}), TRV_AT_ERROR) << line;
    }
}

TEST_F(GpsAnswers, StatusAndControlGiveTheirNumbers) {
    CAtCmdGPSControl control;
    EXPECT_EQ(Answer(control, {"*E2GPSCTL: 3,5,0"}), TRV_NO_ERRORS);
    EXPECT_THAT((std::array{control.m_control1, control.m_control2, control.m_control3}), ElementsAre(3, 5, 0));
    CAtCmdGPSControl shortControl;
    EXPECT_EQ(Answer(shortControl, {"*E2GPSCTL: 3,5"}), TRV_AT_ERROR);

    CAtCmdGPSStatus status;
    EXPECT_EQ(Answer(status, {"*E2GPSSTAT: 1,2,1,3,0"}), TRV_NO_ERRORS);
    EXPECT_THAT((std::array{status.m_status2, status.m_status3, status.m_status4}), ElementsAre(2, 1, 3));
    CAtCmdGPSStatus shortStatus;
    EXPECT_EQ(Answer(shortStatus, {"*E2GPSSTAT: 1,2,1"}), TRV_AT_ERROR);

    // The older module says nothing of the mode: it is the one that it was last set to.
    CAtCmdGPSStatus older{GPS_MODE_LTO};
    EXPECT_EQ(Answer(older, {"*E2GPSSTAT: 1,2,1"}), TRV_NO_ERRORS);
    EXPECT_THAT((std::array{older.m_status2, older.m_status4, older.m_status5}), ElementsAre(2, 2, 0));
}

TEST_F(GpsAnswers, SuplSettingsAndThePromptForAssistanceData) {
    CAtCmdGPSSuplReadSettings supl;
    EXPECT_EQ(Answer(supl, {R"(*E2GPSSUPL: 1,4,"supl.example.net",0,"acc1")"}), TRV_NO_ERRORS);
    EXPECT_EQ(supl.m_accountId, 4);
    EXPECT_EQ(supl.GetFqdn(), "supl.example.net");
    EXPECT_EQ(supl.GetNapId(), "acc1");
    CAtCmdGPSSuplReadSettings longNap;
    EXPECT_EQ(Answer(longNap, {R"(*E2GPSSUPL: 1,4,"s",0,"0123456789")"}), TRV_AT_ERROR);

    CAtCmdGpsEEData data{1000, 7};
    EXPECT_EQ(data.m_command, "AT*EEGPSEEDATA=1,7,1000\r\n");
    EXPECT_EQ(data.TakeLine(kAtPrompt, state), AT_PARSE_DONE);
    EXPECT_TRUE(data.IsOk());
    CAtCmdGpsEEData refused{1000, 7};
    refused.TakeLine("+CME ERROR: 4", state);
    EXPECT_FALSE(refused.IsOk());
}

constexpr std::string_view kFix =
    "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
    "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39\r\n";

TEST(Nmea, TakesThePositionAndTheDilutions) {
    NmeaReader reader;
    NmeaFix fix;
    EXPECT_TRUE(reader.UpdatePositionValues(kFix, fix));
    EXPECT_TRUE(fix.valid);
    EXPECT_NEAR(fix.latitude, 48.1173, 1e-9);
    EXPECT_NEAR(fix.longitude, 11.516666666, 1e-8);
    EXPECT_EQ(fix.latitudeHemisphere, 'N');
    EXPECT_EQ(fix.longitudeHemisphere, 'E');
    EXPECT_THAT((std::array{fix.altitude, fix.pdop10, fix.hdop10}), ElementsAre(545, 25, 13));

    // The same position again is no news, and a fix of quality 0 changes nothing.
    EXPECT_FALSE(reader.UpdatePositionValues(kFix, fix));
    const NmeaFix before = fix;
    EXPECT_FALSE(reader.UpdatePositionValues("$GPGGA,123520,5000.000,N,01000.000,E,0,00,,,M,,M,,*5E\r\n", fix));
    EXPECT_EQ(fix, before);
}

TEST(Nmea, AFixSplitAtAnyByteIsTheSameFix) {
    NmeaFix whole;
    NmeaReader{}.UpdatePositionValues(kFix, whole);
    for (size_t cut = 1; cut < kFix.size(); ++cut) {
        NmeaReader reader;
        NmeaFix fix;
        const bool first = reader.UpdatePositionValues(kFix.substr(0, cut), fix);
        const bool second = reader.UpdatePositionValues(kFix.substr(cut), fix);
        EXPECT_EQ(first + second, 1) << cut;
        EXPECT_EQ(fix, whole) << cut;
    }
    // A byte at a time.
    NmeaReader reader;
    NmeaFix fix;
    int fixes = 0;
    for (const char c : kFix)
        fixes += reader.UpdatePositionValues({&c, 1}, fix);
    EXPECT_EQ(fixes, 1);
    EXPECT_EQ(fix, whole);
}

TEST(Nmea, ASentenceThatDoesNotParseIsSkipped) {
    NmeaReader reader;
    NmeaFix fix;
    // A field of 20 characters; and a sentence whose fields end with its line, though the next line has more.
    for (const std::string_view lines :
         {"$GPGGA,123519,4807.0380000000000000,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,\r\n",
          "$GPGGA,123519,4807.038,N,01131.000\r\n,E,1,08,0.9,545.4,M,46.9,M,,\r\n"}) {
        EXPECT_FALSE(reader.UpdatePositionValues(lines, fix));
        EXPECT_FALSE(fix.valid);
    }
    // The $GPGSA of a chunk whose $GPGGA fails is not read.
    EXPECT_FALSE(
        reader.UpdatePositionValues("$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39\r\n$GPGGA,1\r\n", fix));
    EXPECT_EQ(fix.pdop10, 0);
}

// A fix is announced only to a core that hears of it: with the management port closed nobody does.
TEST(Transport, AnnouncesOnlyWhatReachesACallback) {
    static bool announced = false;
    TP_Notify(TP_GPS_FIX, 0, [] { announced = true; });
    EXPECT_FALSE(announced);
}

}  // namespace
}  // namespace trv
