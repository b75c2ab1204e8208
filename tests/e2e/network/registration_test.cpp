// The registration, the reports, and the requests that ask or tell the module one thing.

#include "tests/e2e/network/network_test.h"

namespace trv::test {
namespace {

using namespace std::string_view_literals;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

using Registration = NetworkTest;

// These tests follow what the service learns from the module to the client, as answers, as events
// or as nothing at all. Canned answers, failures and reports timed to fall between a question and
// its answer are arranged first. The service is then started or a request made, and the payload is
// compared byte for byte. A "+CIEV: 5,1" report sets off the follow-up that reads the registration
// anew, and Drain waits until that is done. An empty command list after a refusal shows that the
// request never reached the modem.
TEST_F(Registration, IsDescribedToWhoeverAsks) {
    Start();
    const Bytes cell = Texts({"0001B2C3", "001", "01", "00A1"}, Words(0x22));
    EXPECT_EQ(Ask(TRV_CMD_GET_NET_REGISTRATION), Ok(Texts({"Test Network", "00101"}, Words(REG_HOME, 0x22))));
    EXPECT_EQ(Ask(TRV_CMD_GET_CELL_INFORMATION), Ok(cell));
    // The requests for a single value keep the four-text layout: the value comes first and three
    // empty texts follow.
    EXPECT_EQ(Ask(TRV_CMD_GET_CELL_ID), Ok(Texts({"0001B2C3", "", "", ""})));
    EXPECT_EQ(Ask(TRV_CMD_GET_LAC), Ok(Texts({"00A1", "", "", ""})));
    EXPECT_EQ(Ask(TRV_CMD_GET_DISCONNECT_CAUSE), Ok(Words(0)));

    // A client that connects late has missed all events. Its status request must bring it the
    // current states as a series of events.
    RawClient late{port};
    late.Request(TRV_CMD_GET_STATUS);
    // The ids are written as numbers, so the test holds the values that clients see on the wire
    // and not just the names. The explicit pair type is needed because the values have different
    // enum types.
    for (const auto& [event, value] : {std::pair<uint32_t, int32_t>{1000, MODULE_STATE_READY},
                                       {1001, RADIO_ON},
                                       {1002, SIM_READY},
                                       {1003, REG_HOME},
                                       {1004, CONNECTION_DISCONNECTED},
                                       {1029, REG_HOME},
                                       {1030, REG_HOME}})
        EXPECT_EQ(late.WaitForEvent(event).Word(), value) << event;
    late.WaitForEvent(TRV_EVENT_GPS_STATUS);
    EXPECT_EQ(late.WaitForEvent(TRV_EVENT_CURRENT_CELL_INFO).payload, cell);
    // Gives a stray broadcast time to arrive. The first client must have got none, since the
    // states are meant for the asking client alone.
    Settle();
    EXPECT_EQ(client.CountEvents(TRV_EVENT_SIMLOCK), 0u);
}

TEST_F(Registration, WithoutPacketServiceCountsOnlyInCircuitSwitchedMode) {
    Network()->packetService = false;
    // The circuit-switched side is at home and the packet side still searching. Only mode 1 takes
    // the former as the overall state; 0 and 3 give searching.
    for (const auto& [mode, state] : {std::pair{"0", REG_SEARCHING}, {"1", REG_HOME}, {"3", REG_SEARCHING}}) {
        // Arranged before the start, because the mode is asked for while the service starts. Each
        // round therefore needs a service of its own.
        modem.AnswerNext("*EATTM?", sim::Answer(std::string{"*EATTM: "} + mode));
        Start();
        EXPECT_EQ(Ask(TRV_CMD_GET_PS_CS_REGISTRATION), Ok(Words(state, REG_SEARCHING, REG_HOME))) << mode;
        StopService();
    }
}

TEST_F(Registration, AnotherOperatorCanBeFoundAndChosen) {
    Start();
    // Surplus words, a manual mode without its operator, an unknown mode and an empty payload are
    // refused before any command goes out.
    for (const Bytes& payload : {Words(0, 0, 0), Words(1), Words(2), Bytes{}})
        EXPECT_EQ(Ask(TRV_CMD_SET_REGISTER_MODE, payload), Failed(TRV_INTERNAL_ERROR));
    EXPECT_THAT(modem.Commands(), IsEmpty());
    EXPECT_THAT(client.Request(TRV_CMD_SCAN_NETWORKS).Text(),
                HasSubstr(R"((1,"Other Network","Other","00102",2))"));
    // The payload is well formed but names a network the simulator does not have, so the modem's
    // own error comes through.
    EXPECT_EQ(Ask(TRV_CMD_SET_REGISTER_MODE, Words(1, 24001, 2)), Failed(CmeError(30)));

    // Without a long name the short one must be used, hence "Other" in the event below.
    Network()->operators[1].longName = "";
    // The operator travels as a number and loses its leading zeros. The 102 given here has to
    // become "00102" again, as the event shows.
    EXPECT_EQ(Ask(TRV_CMD_SET_REGISTER_MODE, Words(1, 102, 2)), Ok());
    EXPECT_EQ(client.WaitForEvent(TRV_EVENT_NET_REGISTRATION).payload,
              Texts({"Other", "00102"}, Words(REG_ROAMING, 0x22)));
    EXPECT_EQ(Ask(TRV_CMD_GET_REGISTER_MODE), Ok(Words(1)));
    EXPECT_EQ(Ask(TRV_CMD_SET_REGISTER_MODE, Words(0)), Ok());
    client.WaitForEvent(TRV_EVENT_NET_REGISTRATION, REG_HOME);
}

TEST_F(Registration, ItsFollowUpSurvivesReportsAndStopsAtAnError) {
    // Each report comes between a question and its answer, and the second is newer than the answer before it.
    modem.ReportDuringNext("AT+CGREG?", {R"(+CGREG: 2,"00A1","0001B2C3")"});
    modem.ReportDuringNext("AT+CRSM=176,28542", {"*E2NAP: 2"});
    Start();
    EXPECT_EQ(client.Request(TRV_CMD_GET_NET_REGISTRATION).Word(), REG_HOME);
    // The report that came in during the follow-up says connecting, and the older answer must not
    // overwrite it.
    EXPECT_EQ(Ask(TRV_CMD_GET_CONNECTION_STATE), Ok(Words(CONNECTION_CONNECTING)));

    Network()->operators[0].longName = "Renamed";
    // The place of the failure decides what is updated. A failing +CMER stops the follow-up before
    // the name is read, so the old one stays. The SIM file is read after the name, so "Renamed"
    // gets through. The order of the cases matters, since the new name would otherwise be known
    // already.
    for (const auto& [failing, name] : {std::pair{"+CMER", "Test Network"}, {"AT+CRSM=176,28542", "Renamed"}}) {
        modem.FailNext(failing);
        modem.Report("+CIEV: 5,1");
        Drain();
        EXPECT_EQ(client.Request(TRV_CMD_GET_OPERATOR_DISPLAY_STRING).Text(), name);
    }
    client.WaitForEvent(TRV_EVENT_CONNECTION, CONNECTION_DISCONNECTED);
}

TEST_F(Registration, StartsTheAutomaticConnectionUnlessThatIsDisabled) {
    pc.Set("AutoConnectStartup", 1);
    pc.Set("DisableAutoConnect", 1);
    Start();
    // The start-up setting asks for a connection, but the disabling one wins and AutoConnect is
    // left at 0.
    EXPECT_EQ(Setting("AutoConnect"), 0);
    EXPECT_EQ(Ask(TRV_CMD_GET_CONNECTION_STATE), Ok(Words(CONNECTION_DISCONNECTED)));

    // The report queues a second follow-up ahead of the connect that the first one queues.
    pc.Set("AutoConnect", 1);
    pc.Set("DisableAutoConnect", 0u);
    // Timed so that the report arrives while the first follow-up is still running.
    modem.ReportDuringNext("+CMER", {"+CIEV: 5,1"});
    modem.Report("+CIEV: 5,1");
    client.WaitForEvent(TRV_EVENT_CONNECTION, CONNECTION_CONNECTED);
    // A second connect would come after the event, so the queue is emptied before counting. Two
    // follow-ups must still lead to one connect.
    Drain();
    EXPECT_EQ(modem.Count("*ENAP=1"), 1u);
}

using Reports = NetworkTest;

TEST_F(Reports, BecomeEventsOrNothing) {
    struct Case {
        const char* line;
        uint32_t event;
        Bytes payload;
    };
    Start();
    // Values out of range, missing fields and reports with nothing to tell. None of them may
    // become an event or upset the service, which has to handle the good lines that follow.
    for (const char* line :
         {"+CIEV: 2,6", "+CIEV: 2", "+CREG: x", "+CGREG: ", "*ERINFO: 0,2,0", "*ERINFO: 1,2", "*E2CFUN: 1,4",
          "*E2CHAN: 1,0,11,2140", "*E2CHAN: 1,0,1", "*EESIMSWAP: ", "+PACSP: 0"})
        modem.Report(line);
    // Frequencies come in MHz and go out in Hz, so 2140 becomes 2140000000. The third field is a
    // WCDMA band and the second a GSM one, where 2 is given to the client as band 8. With both at
    // 0 the frequency is dropped too, and the payload is two zeros.
    for (const Case& c : {
             Case{"+CIEV: 2,3", TRV_EVENT_RSSI, Words(3)},
             {"*E2CHAN: 1,0,1,2140", TRV_EVENT_CURRENT_BAND_CHANGE, Words(1, 2140000000)},
             {"*E2CHAN: 1,2,0,900", TRV_EVENT_CURRENT_BAND_CHANGE, Words(8, 900000000)},
             {"*E2CHAN: 1,0,0,900", TRV_EVENT_CURRENT_BAND_CHANGE, Words(0, 0)},
             {"*ERINFO: 1,2,0", TRV_EVENT_CURRENT_CELL_INFO,
              Texts({"0001B2C3", "001", "01", "00A1"}, Words(18))},
             {"*EPEV: 1", TRV_EVENT_CUSTOM_UNSOLICITED, Texts({"*EPEV: 1"})},
             {"*E2CFUN: 1,5,0", TRV_EVENT_CFUN_UPDATE, Words(RADIO_GSM_ONLY)},
             {"+CREG: 3", TRV_EVENT_CS_REGISTRATION_STATE, Words(REG_DENIED)},
         }) {
        modem.Report(c.line);
        EXPECT_EQ(client.WaitForEvent(c.event).payload, c.payload) << c.line;
    }
    // An empty *EESIMSWAP and the "+PACSP: 0" form are among the bad lines, and these are the two
    // events they might wrongly cause.
    EXPECT_EQ(client.CountEvents(TRV_EVENT_SIMLOCK) + client.CountEvents(TRV_EVENT_ALLOW_MANUAL_SELECTION_MODE),
              0u);
    EXPECT_EQ(CountInLog("Unhandled AT data"), 3u);
}

TEST_F(Reports, AnUnknownBandIsLoggedByWhoeverReadItsNumber) {
    Start();
    modem.Report("*E2CHAN: 1,7,0,900");
    modem.Report("*E2CHAN: 1,0,11,2140");
    // The same kind of unknown band, this time in an answer to a question. The log line must then
    // name the command and not the handler of reports.
    modem.AnswerNext("*E2CHAN?", sim::Answer("*E2CHAN: 1,0,6,0,1"));
    Ask(TRV_CMD_GET_CHANNEL_INFO);
    // The pieces run from tab to line end, so the function and its message must stand together on
    // one line, once each.
    for (const char* line :
         {"\t16\t2\tCUnsolicited::ParseForUnsolicitedAt\tUnknown GSM band (7) received\r\n",
          "\t16\t2\tCUnsolicited::ParseForUnsolicitedAt\tUnknown WCDMA band (11) received\r\n",
          "\t16\t2\tCCmdGetChannelInfo::Process\tUnknown GSM band (6) received\r\n"})
        EXPECT_EQ(CountInLog(line), 1u) << line;
}

using Getters = NetworkTest;

TEST_F(Getters, TheChannelIsGivenAsBandAndExactFrequency) {
    Start();
    // A report with the same prefix arrives before the real answer and must not be mistaken for
    // it.
    modem.ReportDuringNext("*E2CHAN?", {"*E2CHAN: 1,0,1,2140"});
    EXPECT_EQ(Ask(TRV_CMD_GET_CHANNEL_INFO), Ok(Words(1, 2140000000)));
    // Channels become downlink frequencies. In GSM 900 channel 124 gives 935 + 124 * 0.2 = 959.8
    // MHz, while 975 belongs to the range that counts down from 1024: 935 - 49 * 0.2 = 925.2 MHz.
    // Channel 125 lies between the two ranges and is refused. The u on the first value makes all
    // of them unsigned, which 2620000 * 1000 needs, as it does not fit a signed 32-bit integer.
    for (const auto& [channel, band, kilohertz] : {std::tuple{"1,0,128", 5, 869200u},
                                                   {"2,0,124", 8, 959800},
                                                   {"2,0,975", 8, 925200},
                                                   {"3,0,600", 3, 1822800},
                                                   {"4,0,810", 2, 1989800},
                                                   {"0,2,412", 2, 1932500},
                                                   {"0,3,1162", 3, 1807400},
                                                   {"0,4,2087", 4, 2152500},
                                                   {"0,5,1032", 5, 876500},
                                                   {"0,8,2937", 8, 927400},
                                                   {"0,7,13100", 7, 2620000},
                                                   {"2,0,125", 0, 0},
                                                   {"0,2,413", 0, 0},
                                                   {"0,5,1057", 0, 0},
                                                   {"0,0,1", 0, 0}}) {
        modem.AnswerNext("*E2CHAN?", sim::Answer(std::string{"*E2CHAN: 1,0,"} + channel));
        // Band 0 marks the channels that are refused. The answer is then an error, still with its
        // two words, both zero.
        EXPECT_EQ(Ask(TRV_CMD_GET_CHANNEL_INFO), Answer(band ? 0 : TRV_AT_ERROR, Words(band, kilohertz * 1000)))
            << channel;
    }
}

TEST_F(Getters, OddAnswersAreUnderstoodOrRefused) {
    Start();
    EXPECT_EQ(Ask(TRV_CMD_GET_NETWORK_SUPPORT), Ok(Words(0x73)));
    for (const auto& [id, command, line, answer] : {
             // A failure may still carry a payload. The serial number with an odd count of digits
             // is returned as read, together with the conversion error, while a missing name
             // before the own number does no harm.
             std::tuple{TRV_CMD_GET_NETWORK_SUPPORT, "*ERINFO=?", "*ERINFO: (0,1)", Ok(Words(0x33))},
             {TRV_CMD_GET_NETWORK_SUPPORT, "*ERINFO=?", "*ERINFO: (0-1),(1,2)", Failed(TRV_AT_ERROR)},
             {TRV_CMD_GET_RSSI_REPORTING, "*EMIBRR?", "*EMIBRR: 5", Failed(TRV_AT_ERROR, Words(0, 0))},
             {TRV_CMD_GET_ICCID, "+CRSM", "+CRSM: 144,0,\"9876543\"",
              Failed(TRV_TYPE_CONVERSION_ERROR, Texts({"9876543"}))},
             {TRV_CMD_GET_OWN_NUMBER, "+CNUM", "+CNUM: ,\"123\",129", Ok(Texts({"123"}))},
             {TRV_CMD_GET_HW_VERSION, "*EEVINFO", "Revision.... R1", Failed(TRV_AT_ERROR, Texts({"N/A"}))},
             {TRV_CMD_GET_CURRENT_NETWORK_SETTING, "*EEVINFO", "Current Network Setting....", Ok(Texts({""}))},
         }) {
        modem.AnswerNext(command, sim::Answer(line));
        EXPECT_EQ(Ask(id), answer) << line;
    }
    // The version comes before the product and one product line is empty. The answer still has the
    // product first, "CU 1 R1A", so neither the order nor the empty line counts.
    modem.AnswerNext("*EEVINFO", {{"Cust. Version. R1A", "Cust. Product..", "Cust. Product CU 1"}});
    EXPECT_EQ(Ask(TRV_CMD_GET_CUSTOMIZATION_VERSION), Ok(Texts({"CU 1 R1A"})));
    // An unknown product empties the whole answer, even though a version is there.
    modem.AnswerNext("*EEVINFO", {{"Network Cust. Product.. Unknown", "Network Cust. Version.. R1"}});
    EXPECT_EQ(Ask(TRV_CMD_GET_NETWORK_CUSTOMIZATION_VERSION), Ok(Texts({""})));
}

TEST_F(Getters, VersionsComeFromWhereEachVariantKeepsThem) {
    // Joins eight answers in a fixed order with a semicolon after each, so one comparison covers
    // them all and an empty answer would still show.
    const auto versions = [this] {
        std::string all;
        for (const uint32_t id : {6, 27, 7, 24, 22, 25, 26, 8})
            all += client.Request(id).Text() + ";";
        return all;
    };
    pc.Set("DriverVersion", "7.1");
    const os::RegistryPath renamed{"SOFTWARE\\MARWICK\\MobileBroadbandDevice\\"};
    os::CreateRegistryKey(renamed);
    os::WriteRegistry(renamed, "Version", u"5.2"sv);

    Start();
    const std::string current =
        "R2A07;Velmark;VM 131 18/1 R1C;FW 901 7640/1;CU 173 0424/2 R1A;CS 901 7629/1 R3B;Default;7.1;";
    EXPECT_EQ(versions(), current);
    modem.ClearCommands();
    // The changed value must not show up in the second round: the service goes on giving 7.1,
    // which it has already read.
    pc.Set("DriverVersion", "7.2");
    EXPECT_EQ(versions(), current);
    // Eight requests cost a single command on the second round. The other answers come from what
    // the service holds.
    EXPECT_THAT(modem.Commands(), ElementsAre("AT*EEVINFO=1"));

    StopService();
    Start(sim::Modem::Older);
    // The older variant takes its driver version from the other registry key, hence 5.2 and not
    // 7.2, and has no answer for two of the requests.
    EXPECT_EQ(versions(), "R2A07;Velmark;VM 131 13/2 R1N;FW 901 3951;CU 173 0220 R1F;N/A;N/A;5.2;");
}

TEST_F(Getters, TheGpsPortIsFoundByItsDescription) {
    // The trailing star is a wildcard: "Satellite*" has to match "Satellite Port".
    os::WriteRegistry(os::kProductKey, "GPSDeviceList", std::vector<std::u16string>{u"Satellite*"});
    Start();
    EXPECT_EQ(Ask(TRV_CMD_GET_GPS_COM_PORT), Failed(TRV_INTERNAL_ERROR, Words(0)));
    // The port appears while the service is running and is found without a restart. The number is
    // taken from the name, so COM12 gives 12.
    modem.SetDevice("satellite", "[[port]]\nname = \"COM12\"\ndescription = \"Satellite Port\"\npath = \"\"\n");
    EXPECT_EQ(Ask(TRV_CMD_GET_GPS_COM_PORT), Ok(Words(12)));
}

using Setters = NetworkTest;

TEST_F(Setters, SendOneCommandOrRefuse) {
    Start();
    // Values just beyond the accepted ones, and payloads too short or too long. The last text
    // would close the quoted argument and append a command of its own, so it has to be refused and
    // not passed on.
    for (const auto& [id, payload] : {std::pair{29, Words(601, 5)},
                                      {29, Words(600, 6)},
                                      {29, Words(1)},
                                      {306, Words(1, 1, 1)},
                                      {750, Words(1)},
                                      {760, Words(1)},
                                      {760, Texts({"1\";+CFUN=0"}, Words(1, 1))}})
        EXPECT_EQ(Ask(id, payload), Failed(TRV_INVALID_PARAMETER)) << id;
    EXPECT_THAT(modem.Commands(), IsEmpty());

    // The second word is not always sent as given: 7 goes out as 1 for request 306, and 2 as 1 for
    // request 760. A missing text is sent as a pair of empty quotes.
    for (const auto& [id, payload, command] :
         {std::tuple{306, Words(4, 7), "AT*E2GPSSUPLNIREPLY=4,1"},
          {750, Words(5, 0), "AT*E2CERTUNREPLY=5,0"},
          {760, Words(6, 2), "AT*E2PROVA=6,1,\"\""},
          {760, Texts({"73915064"}, Words(6, 0)), "AT*E2PROVA=6,0,\"73915064\""}}) {
        modem.AnswerNext(command, sim::Ok());
        EXPECT_EQ(Ask(id, payload), Ok()) << command;
        EXPECT_THAT(modem.Commands(), Contains(command));
    }
    // The text did reach the modem, as the loop has just shown, but it must not be written to the
    // log.
    EXPECT_EQ(CountInLog("73915064"), 0u);

    // A third word is tolerated here and has no effect on what is read back.
    EXPECT_EQ(Ask(TRV_CMD_SET_RSSI_REPORTING, Words(600, 5, 99)), Ok());
    EXPECT_EQ(Ask(TRV_CMD_GET_RSSI_REPORTING), Ok(Words(600, 5)));
}

TEST_F(Setters, AResetTakesTheModuleAwayAndBringsItBack) {
    Start();
    EXPECT_EQ(Ask(TRV_CMD_RESET_MODULE), Ok());
    // The reset is answered first and the module goes away afterwards. Waiting for its absence
    // makes sure that AwaitModem sees the new start and not the old one.
    client.WaitForEvent(TRV_EVENT_MODULE_STATE, MODULE_STATE_ABSENT);
    AwaitModem();
    client.WaitForEvent(TRV_EVENT_INITIALIZATION_DONE);
    client.WaitForEvent(TRV_EVENT_NET_REGISTRATION, REG_HOME);
}

}  // namespace
}  // namespace trv::test
