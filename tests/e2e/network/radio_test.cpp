// Start-up, the radio and its switch, and sleep.

#include <regex>
#include <set>

#include "sim/basics.h"
#include "tests/e2e/network/network_test.h"

namespace trv::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::MatchesRegex;
using testing::Not;

// These tests run the service against a simulated modem and check three outlets: the AT commands
// that reach the modem, the events and answers that reach the client, and the values left in the
// registry. They cover start-up, radio changes on request and by the hardware switch, sleep,
// shutdown and the stored configuration. Failures, canned answers and settings are put in place
// before the step that meets them. The service works on its own while a test runs, so a test waits
// for an event, a log line or a command before it reads the resulting state.
class StartUp : public NetworkTest {
protected:
    // Keeps a command if it holds at least one of the parts, in the order sent. The match is a
    // plain substring: "+CFUN=" keeps "AT+CFUN=4" but neither "AT+CFUN?" nor "AT*E2CFUN=1",
    // because of the sign in front.
    std::vector<std::string> CommandsWith(std::initializer_list<std::string_view> parts) const {
        std::vector<std::string> commands = modem.Commands();
        std::erase_if(commands, [parts](const std::string& command) {
            return std::none_of(parts.begin(), parts.end(),
                                [&](auto part) { return command.find(part) != command.npos; });
        });
        return commands;
    }

    /// These commands in the order in which each was first queued.
    std::vector<std::string> FirstQueued(const std::set<std::string>& names) const {
        std::vector<std::string> queued;
        // The log needs a name of its own here: the regex iterator and its matches point into this
        // string, so iterating over a temporary would leave them dangling.
        const std::string log = Log();
        const std::regex added{"CMD Queue: Added (\\w+)"};
        for (auto line = std::sregex_iterator{log.begin(), log.end(), added}; line != std::sregex_iterator{};
             ++line) {
            const std::string name = (*line)[1];
            // A command queued again keeps its first place, and names outside the set are skipped,
            // so the result is never longer than the set.
            if (names.contains(name) && std::find(queued.begin(), queued.end(), name) == queued.end())
                queued.push_back(name);
        }
        return queued;
    }

    // The absent event is awaited before the list is cleared, so commands from before the
    // unplugging cannot be counted as part of the next start.
    void Replug() {
        modem.Unplug();
        client.WaitForEvent(TRV_EVENT_MODULE_STATE, MODULE_STATE_ABSENT);
        modem.ClearCommands();
        modem.Plug();
        AwaitModem();
    }
};

// The module remembers its radio as off, yet a first start must switch it on and store that as the
// module's policy, which is the single command "AT+CFUN=1;*EERPOL=1".
TEST_F(StartUp, TheVeryFirstSwitchesTheRadioOnAndSetsEverythingUp) {
    Radio()->policy = RADIO_OFF;
    // POSIX reverses the sign, so this zone is 5 h 45 min ahead of UTC. That is 345 minutes or 23
    // quarters of an hour, the "+23" that the clock command below must end in.
    setenv("TZ", "NPT-5:45", 1);
    StartService();
    unsetenv("TZ");
    modem.Plug();
    AwaitModem();

    std::vector<std::string> commands = modem.Commands();
    // Drops what came before the set-up proper. The minus one keeps the line sent just ahead of
    // the policy question, so that question must not be the first command in the list.
    commands.erase(commands.begin(), std::find(commands.begin(), commands.end(), "AT*EERPOL?") - 1);
    // ElementsAre wants an exact count, so later commands are cut off after the fourteen listed
    // below. A shorter list would be padded with empty strings and fail the comparison.
    commands.resize(14);
    EXPECT_THAT(
        commands,
        ElementsAre("ATE1;V1;+CMEE=1;+CSCS=\"IRA\";+CRC=1;*EPEE=1", "AT*EERPOL?", "AT+CFUN?",
                    "AT+CFUN=1;*EERPOL=1", "AT*E2GPSSTAT=1", "AT*EEUSTATE=1",
                    "AT*E2NAP=1;*E2CFUN=1;*E2CHAN=1,0", "AT*EESIMSWAP=1",
                    "AT*E2PROV=1;*E2PROVIND=1;*E2CERTUN=1;*E2CRMI=1", "AT+CPIN?", "AT*E2CFUN?", "AT+CGSN",
                    MatchesRegex(R"(AT\+CCLK="2.../../..,..:..:..\+23")"), "AT*EEWAKECONFIG=?"));
    EXPECT_EQ(Setting("UseModuleRadioLogic"), 3);
    EXPECT_EQ(Setting("LastKnownRadioState"), RADIO_ON);
    // The set passed in has no order of its own. FirstQueued returns the names in log order, so it
    // is the list on the right that pins the sequence.
    EXPECT_THAT(FirstQueued({"CCmdProfileDeletionWorkaround", "CmdSystemRadioLogic", "CCmdSystemSetup",
                             "CCmdModuleUpgrade", "CCmdGetGPSStatus", "CCmdSetWakeConfig"}),
                ElementsAre("CCmdProfileDeletionWorkaround", "CmdSystemRadioLogic", "CCmdSystemSetup",
                            "CCmdModuleUpgrade", "CCmdGetGPSStatus", "CCmdSetWakeConfig"));

    client.WaitForEvent(TRV_EVENT_INITIALIZATION_DONE);
    client.WaitForEvent(TRV_EVENT_CFUN_UPDATE, RADIO_ON);
    client.WaitForEvent(TRV_EVENT_SIMLOCK, SIM_READY);
    // The two words come first, then three texts with a NUL each. The last text is empty and so
    // adds a single zero byte.
    EXPECT_EQ(client.WaitForEvent(TRV_EVENT_NET_REGISTRATION, REG_HOME).payload,
              Texts({"Test Network", "00101", ""}, Words(REG_HOME, 0x22)));
    EXPECT_EQ(Ask(TRV_CMD_GET_DIAGNOSIS), Ok(Words(MODULE_STATE_READY, 0, 0)));
}

// With the policy question failing, the service must apply the state from its own registry value
// and note there that the module's logic is not in use.
TEST_F(StartUp, FallsBackToItsOwnRadioStateWhenTheModuleHasNone) {
    pc.Set("UseModuleRadioLogic", 1);
    pc.Set("LastKnownRadioState", RADIO_OFF);
    modem.FailNext("*EERPOL?");
    modem.Plug();
    StartService();
    AwaitModem();
    // Both filters are needed, since "+CFUN=" does not match "*E2CFUN=". The stored off state goes
    // out as CFUN=4.
    EXPECT_THAT(CommandsWith({"+CFUN=", "*E2CFUN="}), ElementsAre("AT+CFUN=4", "AT*E2CFUN=1;*E2CHAN=1,0"));
    EXPECT_EQ(Setting("UseModuleRadioLogic"), 0);

    modem.ClearCommands();
    EXPECT_EQ(Ask(TRV_CMD_SET_RADIO_STATE, Words(RADIO_GSM_ONLY)), Ok());
    EXPECT_THAT(CommandsWith({"+CFUN="}), ElementsAre("AT+CFUN=5"));
    Replug();
    // The filter for *EERPOL finds nothing, so the module is not even asked for its policy any
    // more. The state chosen before the unplugging is simply sent again.
    EXPECT_THAT(CommandsWith({"+CFUN=", "*EERPOL"}), ElementsAre("AT+CFUN=5"));
}

TEST_F(StartUp, OnlyAnotherModuleGetsAFirstStartOfItsOwn) {
    Start();
    // Only the policy changes here, not the current state. It shows after the replug, where a
    // module already known must keep its radio off.
    Radio()->policy = RADIO_OFF;
    Replug();
    EXPECT_EQ(Radio()->State(), RADIO_OFF);

    // A different IMEI turns the same simulated modem into another module. The off policy left
    // from the step above is then overridden, as on a very first start.
    modem.Get<sim::Basics>()->imei = "004401700999999";
    Replug();
    EXPECT_EQ(Radio()->State(), RADIO_ON);
    EXPECT_EQ(Radio()->policy, RADIO_ON);
}

// Two commands are made to fail. The failing *EESIMSWAP must be passed over, while the failing
// +CCLK must end the set-up, so the abort is logged once and the wake question behind it is never
// sent.
TEST_F(StartUp, GoesOnWithoutASimButStopsAtAnErrorThatMatters) {
    Card()->inserted = false;
    modem.FailNext("*EESIMSWAP");
    modem.FailNext("+CCLK");
    Start();
    EXPECT_EQ(Ask(TRV_CMD_GET_SIMLOCK_STATE), Ok(Words(SIM_NOT_INSERTED)));
    EXPECT_EQ(CountInLog("AT error => Abort"), 1u);
    EXPECT_THAT(Log(), HasSubstr("SEND: AT+CCLK"));
    EXPECT_THAT(Log(), Not(HasSubstr("SEND: AT*EEWAKECONFIG=?")));

    // Each getter has its own way to say that nothing is known: an error with a zero word, an
    // error with no payload, or success with "N/A" texts.
    EXPECT_EQ(Ask(TRV_CMD_GET_MNC_LENGTH), Failed(TRV_NO_VALID_DATA, Words(0)));
    EXPECT_EQ(Ask(TRV_CMD_GET_MANUAL_SELECTION_MODE_ALLOWED), Failed(CmeError(17), Words(0)));
    EXPECT_EQ(Ask(TRV_CMD_GET_NET_REGISTRATION), Ok(Texts({"N/A", "N/A"}, Words(REG_UNKNOWN, 0))));
    EXPECT_EQ(Ask(TRV_CMD_GET_CELL_INFORMATION), Failed(TRV_NO_VALID_DATA));
    // An empty wide string is its terminator alone, two zero bytes.
    EXPECT_EQ(Ask(TRV_CMD_GET_OPERATOR_DISPLAY_STRING_W), Ok({0, 0}));
}

TEST_F(StartUp, TheOlderModuleGetsEightTriesAndIsAskedWhatItDoesNotReport) {
    // Each call arranges one failure, so all eight tries fail. The count of exactly 8 further down
    // shows that no ninth is made.
    for (int i = 0; i < 8; ++i)
        modem.FailNext("*E2CFUN=1");
    modem.Plug(sim::Modem::Older);
    StartService();
    // The set-up fails here by design, so the end of the tries is recognised by its log line. The
    // start-up goes on after it, and the module still registers.
    AdvanceUntil([&] { return CountInLog("AT error, Init failed. Skip") > 0; }, 500);
    Settle();
    EXPECT_EQ(modem.Count("*E2CFUN=1"), 8u);
    EXPECT_THAT(modem.Commands(), Contains("AT"));
    client.WaitForEvent(TRV_EVENT_NET_REGISTRATION, REG_HOME);

    modem.ClearCommands();
    // This particular error counts as an answer: the client is told "disconnected" and sees no
    // failure.
    modem.FailNext("*ENAP?", "+CME ERROR: 263");
    EXPECT_EQ(Ask(TRV_CMD_GET_CONNECTION_STATE), Ok(Words(CONNECTION_DISCONNECTED)));
    EXPECT_EQ(Ask(TRV_CMD_GET_IMSI), Ok(Texts({"001010123456789"})));
    EXPECT_EQ(Ask(TRV_CMD_GET_SIMLOCK_STATE), Ok(Words(SIM_READY)));
    modem.AnswerNext("+CFUN?", sim::Answer("+CFUN: 6"));
    EXPECT_EQ(Ask(TRV_CMD_GET_RADIO_STATE), Ok(Words(RADIO_WCDMA_ONLY)));
    // One command for each of the four requests shows that the older module is asked every time
    // and not answered for from remembered values.
    EXPECT_THAT(modem.Commands(), ElementsAre("AT*ENAP?", "AT+CIMI", "AT+CPIN?", "AT+CFUN?"));
    EXPECT_EQ(Setting("LastKnownRadioState"), RADIO_WCDMA_ONLY);

    // A state learned by asking is also broadcast as an event, as if the module had reported it.
    modem.AnswerNext("*ENAP?", sim::Answer("*ENAP: 2"));
    EXPECT_EQ(Ask(TRV_CMD_GET_CONNECTION_STATE), Ok(Words(CONNECTION_CONNECTING)));
    client.WaitForEvent(TRV_EVENT_CONNECTION, CONNECTION_CONNECTING);
}

using RadioTest = NetworkTest;

TEST_F(RadioTest, IsSetOnRequestAndTheModuleRemembersIt) {
    Start();
    // Unknown states, a negative one, a second word and an empty payload are all refused. The
    // empty command list below shows that this happens before the modem is involved.
    for (const Bytes& payload : {Words(2), Words(7), Words(-1), Words(1, 0), Bytes{}})
        EXPECT_EQ(Ask(TRV_CMD_SET_RADIO_STATE, payload), Failed(TRV_INVALID_PARAMETER));
    EXPECT_THAT(modem.Commands(), IsEmpty());

    EXPECT_EQ(Ask(TRV_CMD_SET_RADIO_STATE, Words(RADIO_OFF)), Ok());
    EXPECT_EQ(Radio()->policy, RADIO_OFF);
    client.WaitForEvent(TRV_EVENT_CFUN_UPDATE, RADIO_OFF);
    // The module has told of the new state itself already; the command's own update follows its answer.
    WaitForLog("New radio state received CFUN=4, current CFUN=4");
    EXPECT_TRUE(AnsweredBefore("New radio state received CFUN=4, current CFUN=4", TRV_CMD_SET_RADIO_STATE,
                               "SEND: AT+CFUN=4"));
    // The answer goes out before the service has dealt with the new state, so the registry value
    // may still be the old one for a moment and has to be polled.
    EXPECT_TRUE(Eventually([this] { return Setting("LastKnownRadioState") == RADIO_OFF; }));
    client.WaitForEvent(TRV_EVENT_NET_REGISTRATION, REG_NOT_REGISTERED);
    EXPECT_EQ(client.WaitForEvent(TRV_EVENT_CURRENT_CELL_INFO).ErrorCode, TRV_NO_VALID_DATA);

    // Power down is accepted, but the state read back is plain off.
    EXPECT_EQ(Ask(TRV_CMD_SET_RADIO_STATE, Words(RADIO_POWER_DOWN)), Ok());
    EXPECT_EQ(Ask(TRV_CMD_GET_RADIO_STATE), Ok(Words(RADIO_OFF)));

    // The modem's refusal is passed on to the client and also read as news about the switch, so
    // the event comes although the test never touched the switch.
    modem.FailNext("+CFUN=1", "+CME ERROR: 272");
    EXPECT_EQ(Ask(TRV_CMD_SET_RADIO_STATE, Words(RADIO_ON)), Failed(CmeError(272)));
    client.WaitForEvent(TRV_EVENT_W_DISABLE, W_DISABLE_ENABLED);
}

TEST_F(RadioTest, TheSwitchEndsTheRegistrationAndMayEndAutoConnect) {
    pc.Set("AllowAutoConnectAfterHWRadioOff", 0u);
    Start();
    Radio()->SetSwitch(true);
    client.WaitForEvent(TRV_EVENT_CFUN_UPDATE, RADIO_OFF);
    client.WaitForEvent(TRV_EVENT_PS_REGISTRATION_STATE, REG_NOT_REGISTERED);
    client.WaitForEvent(TRV_EVENT_CS_REGISTRATION_STATE, REG_NOT_REGISTERED);
    client.WaitForEvent(TRV_EVENT_W_DISABLE, W_DISABLE_ENABLED);
    EXPECT_EQ(Ask(TRV_CMD_GET_W_DISABLE_STATE), Ok(Words(W_DISABLE_ENABLED)));
    // The switch must not overwrite the remembered state. It still holds what was last asked for.
    EXPECT_EQ(Setting("LastKnownRadioState"), RADIO_ON);

    pc.Set("AutoConnect", 1);
    // Time has to pass before the release. Without this step the service keeps AutoConnect, which
    // is what the next test checks.
    Advance(5000);
    Radio()->SetSwitch(false);
    client.WaitForEvent(TRV_EVENT_W_DISABLE, W_DISABLE_DISABLED);
    client.WaitForEvent(TRV_EVENT_NET_REGISTRATION, REG_HOME);
    EXPECT_EQ(Setting("AutoConnect"), 0);
}

TEST_F(RadioTest, TheSwitchReleasedJustAfterTheModuleCameLeavesAutoConnect) {
    pc.Set("AllowAutoConnectAfterHWRadioOff", 0u);
    Start();
    pc.Set("AutoConnect", 1);
    Radio()->SetSwitch(true);
    client.WaitForEvent(TRV_EVENT_W_DISABLE, W_DISABLE_ENABLED);
    Radio()->SetSwitch(false);
    client.WaitForEvent(TRV_EVENT_W_DISABLE, W_DISABLE_DISABLED);
    // The clock goes on with the PC's own, so a second may have passed.
    WaitForLog("Don't set auto connect to 0 after HW radio off, since only ");
    // The line before gives the reason, this one the decision. Both must appear, although the
    // setting forbids auto connect.
    WaitForLog("Auto connect after HW radio off: 1");
    EXPECT_EQ(Setting("AutoConnect"), 1);
}

TEST_F(RadioTest, TheOlderModuleIsPutBackInItsStateAfterTheSwitch) {
    Start(sim::Modem::Older);
    EXPECT_EQ(Ask(TRV_CMD_SET_RADIO_STATE, Words(RADIO_GSM_ONLY)), Ok());
    Radio()->SetSwitch(true);
    Radio()->SetSwitch(false);
    // The switch goes on and off without a wait, so the service may still be working through both
    // reports. Draining lets the restoring command go out before the state is read.
    Drain();
    EXPECT_EQ(Radio()->State(), RADIO_GSM_ONLY);
}

using Sleep = NetworkTest;

TEST_F(Sleep, DisconnectsAndTurnsTheRadioOffAndResumeRestoresBoth) {
    Start();
    EXPECT_EQ(Ask(TRV_CMD_CONNECT_NDIS), Ok());
    client.WaitForEvent(TRV_EVENT_CONNECTION, CONNECTION_CONNECTED);
    // Lets commands that follow from the connection finish first, or they would land in the
    // cleared list and break the exact comparison below.
    Drain();
    modem.ClearCommands();

    Control("suspend");
    EXPECT_EQ(Ask(TRV_CMD_GET_DIAGNOSIS), Ok(Words(MODULE_STATE_ABSENT, 1, 0)));
    WaitForCommand("+CFUN=4");
    // The order matters: the connection is taken down while the radio is still on.
    EXPECT_THAT(modem.Commands(), ElementsAre("AT*ENAP=0", "AT+CFUN=4"));
    client.WaitForEvent(TRV_EVENT_CONNECTION, CONNECTION_DISCONNECTED);

    // The connected event awaited after the resume must be a new one, not one from before the
    // sleep.
    client.ForgetEvents();
    Control("resume");
    AwaitModem();
    EXPECT_EQ(Radio()->State(), RADIO_ON);
    client.WaitForEvent(TRV_EVENT_CONNECTION, CONNECTION_CONNECTED);
}

TEST_F(Sleep, CanLeaveTheRadioOnAndRecoversFromAResumeOutOfTheBlue) {
    pc.Set("KeepRadioStateDuringSleep", 1);
    Start();
    Control("suspend");
    client.WaitForEvent(TRV_EVENT_MODULE_STATE, MODULE_STATE_ABSENT);
    // A second suspend while already asleep must do nothing, hence the single preparation in the
    // log.
    Control("suspend");
    EXPECT_EQ(CountInLog("Suspend preparation"), 1u);
    // The first round ends the sleep. The second sends a resume with no suspend before it, and the
    // service must come back to a registered state all the same.
    for (int i = 0; i < 2; ++i) {
        Control("resume");
        AwaitModem();
        client.WaitForEvent(TRV_EVENT_NET_REGISTRATION, REG_HOME);
    }
    EXPECT_EQ(modem.Count("+CFUN="), 0u);
}

// AutoConnect is set to 1 anew in each round. It survives if the setting allows it or is missing
// altogether, and is cleared only by an explicit 0.
TEST_F(Sleep, AResumeEndsAutoConnectOnlyWhereTheSettingSaysSo) {
    Start();
    struct Case {
        int32_t allowed;  ///< -1 for none.
        int32_t autoConnect;
        const char* line;
    };
    for (const Case& c :
         {Case{1, 1, "Auto connect after sleep: 1"},
          {-1, 1, "Failed to read AutoConnect or AllowAutoConnectAfterSleep from the registry"},
          {0, 0, "Auto connect is not allowed when resume after sleep, setting auto connect to 0"}}) {
        SCOPED_TRACE(c.allowed);
        pc.Set("AutoConnect", 1);
        if (c.allowed < 0)
            os::DeleteRegistryValue(os::kProductKey, "AllowAutoConnectAfterSleep");
        else
            pc.Set("AllowAutoConnectAfterSleep", c.allowed);
        Control("suspend");
        client.WaitForEvent(TRV_EVENT_MODULE_STATE, MODULE_STATE_ABSENT);
        Control("resume");
        AwaitModem();
        WaitForLog(c.line);
        EXPECT_EQ(Setting("AutoConnect"), c.autoConnect);
    }
    // Only the last case clears the value, so this line can come from that one alone.
    WaitForLog("Auto connect after sleep: 0");
}

TEST_F(Sleep, ShutdownLeavesTheRadioAsTheSettingSays) {
    // A setting of 4 is sent as it stands, 255 sends a bare "AT" that leaves the radio alone, and
    // 1 leads to CFUN=0.
    for (const auto& [setting, command] : {std::pair{4, "AT+CFUN=4"}, {255, "AT"}, {1, "AT+CFUN=0"}}) {
        pc.Set("ShutdownCFUN", setting);
        Start();
        Control("shutdown");
        EXPECT_EQ(service->Wait(), 0);
        // The process has ended by itself. Its object is dropped so that the next round can start
        // a service with the next setting.
        service.reset();
        WaitForCommand("AT");
        EXPECT_THAT(modem.Commands(), ElementsAre(command));
    }
}

using Configuration = NetworkTest;

TEST_F(Configuration, IsTranslatedCheckedAndStored) {
    os::DeleteRegistryValue(os::kProductKey, "AutoConnectStartup");
    Start();
    // The value was deleted before the start, so reading it fails, though a zero word still comes
    // along.
    EXPECT_EQ(Ask(702), Failed(TRV_INTERNAL_ERROR, Words(0)));
    EXPECT_EQ(Ask(700), Ok(Words(0)));
    EXPECT_EQ(Ask(701, Words(9)), Ok());
    EXPECT_EQ(Ask(701), Failed(TRV_INVALID_PARAMETER));

    struct Case {
        uint32_t setId;
        int32_t given;
        const char* name;
        int32_t stored, readBack;
    };
    // Stored and read-back values can differ from the given one. Request 705 turns 5 into a stored
    // 1, and its 0 is read back as 4. Request 712 stores 1 as 255 and 0 as 4, yet 711 returns the
    // 1 or 0 that was given.
    for (const Case& c : {Case{703, 1, "AutoConnectStartup", 1, 1},
                          {708, 0, "AllowAutoConnectAfterSleep", 0, 0},
                          {705, 5, "KeepRadioStateDuringSleep", 1, 1},
                          {705, 0, "KeepRadioStateDuringSleep", 0, 4},
                          {710, 1, "KeepRadioStateDuringSleep", 1, 1},
                          {712, 1, "ShutdownCFUN", 255, 1},
                          {712, 0, "ShutdownCFUN", 4, 0}}) {
        SCOPED_TRACE(c.setId);
        EXPECT_EQ(Ask(c.setId, Words(c.given)), Ok());
        // The refusals come after the good value and before the checks, so these also prove that a
        // refused request leaves the stored value alone.
        for (const Bytes& refused : {Words(2), Words(-1), Words(1, 0)})
            EXPECT_EQ(Ask(c.setId, refused), Failed(TRV_INVALID_PARAMETER));
        EXPECT_EQ(Setting(c.name), c.stored);
        // The request that reads a setting has the number just below the one that writes it, such
        // as 704 for 705.
        EXPECT_EQ(Ask(c.setId - 1), Ok(Words(c.readBack)));
    }
}

}  // namespace
}  // namespace trv::test
