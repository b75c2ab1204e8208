/*
 * Runs the service against a simulated modem and checks the link to it, the packets on the client
 * socket and the program itself. The three suite names are aliases of one fixture, so they group
 * the tests but share the same set-up. A test usually prepares the modem or the settings, starts
 * the service, waits for an event or a log line and then sends requests. The order matters: a
 * fault must be armed before the command that meets it, and simulated time is moved on only after
 * the service has reached the step in question.
 */
#include <map>
#include <string>

#include "platform/registry.h"
#include "platform/serial_port.h"
#include "tests/faulty_service/faulty_service.h"
#include "tests/rig/service_test.h"

namespace trv::test {
namespace {

using namespace std::string_literals;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

constexpr char kImei[] = "004401700123456";

// The time-out goes before the text. The text must bring its own line end, as the service refuses
// a command without one.
Bytes CustomAt(std::string_view text, uint32_t timeoutMs = 0) {
    return PayloadWriter{}.U32(timeoutMs).Text(text).Take();
}

using Link = ServiceTest;

TEST_F(Link, RefusesUntilTheModemIsReadyThenAnswersAndCaches) {
    StartService();
    EXPECT_EQ(client.Request(TRV_CMD_GET_IMEI).ErrorCode, TRV_MODULE_NOT_AVAILABLE);
    EXPECT_EQ(client.Request(TRV_CMD_GET_DIAGNOSIS).payload, Words(MODULE_STATE_ABSENT, 0, 0));

    // Holding back the ready report keeps the modem between arrival and readiness, so that the
    // initializing answer can be seen.
    modem.HoldReady(true);
    modem.Plug();
    AdvanceUntil([&] { return client.CountEvents(TRV_EVENT_MODULE_STATE) > 0; });
    EXPECT_EQ(client.Request(TRV_CMD_GET_IMEI).ErrorCode, TRV_MODULE_INITIALIZING);
    modem.HoldReady(false);
    AwaitModem();

    // Drops the commands of the start-up. The single AT+CGSN below then shows that the second
    // request was answered from the cache.
    modem.ClearCommands();
    EXPECT_EQ(client.Request(TRV_CMD_GET_IMEI).Text(), kImei);
    EXPECT_EQ(client.Request(TRV_CMD_GET_IMEI).Text(), kImei);
    EXPECT_THAT(modem.Commands(), ElementsAre("AT+CGSN"));
    EXPECT_EQ(client.Request(410).ErrorCode, TRV_NOT_IMPLEMENTED);
}

TEST_F(Link, LogsEachLineUnderItsOwnFunctionAndLevel) {
    constexpr os::RegistryPath kWakeKey{"Software\\Velmark\\Nbx\\", os::RegistryView::Bits64};
    // The wake pin is on but both values that describe the last wake are missing. Reading the
    // cause fails first and ends the request, so the log never gets to the method.
    os::WriteRegistry(kWakeKey, "WakeEnableWakePin", 1u);
    for (const char* value : {"WakeCause", "WakeMethod"})
        os::DeleteRegistryValue(kWakeKey, value);
    StartWithModem();
    // Only what is logged from here on is examined, which leaves out the lines of the start-up.
    const size_t started = Log().size();
    EXPECT_EQ(client.Request(TRV_CMD_GET_IMEI).Text(), kImei);
    client.Request(TRV_CMD_GET_REGISTER_MODE);
    client.Request(TRV_CMD_GET_FREQUENCY_BANDS);
    client.Request(TRV_CMD_GET_GPS_STATUS);
    EXPECT_EQ(client.Request(TRV_CMD_GET_WAKE_CONFIG).ErrorCode, TRV_INTERNAL_ERROR);
    EXPECT_EQ(client.Request(TRV_CMD_RESET_PERSISTENT_NET_STATISTICS).ErrorCode, TRV_NO_ERRORS);

    // One request waits behind another that the modem never answers, until the modem goes.
    modem.IgnoreNext("+CGMM");
    client.Send(TRV_CMD_GET_MODEL);
    WaitForLog("SEND: AT+CGMM");
    // The first command was added to the queue as well, so the wait below needs one line more than
    // there are now.
    const size_t queued = CountInLog("CMD Queue: Added CCmdGetString");
    client.Send(TRV_CMD_GET_HW_VERSION);
    WaitForLog("CMD Queue: Added CCmdGetString", queued + 1);
    modem.Unplug();
    client.WaitForEvent(TRV_EVENT_MODULE_STATE, MODULE_STATE_ABSENT);

    // Level, component, function and text.
    const std::string log = Log().substr(started);
    // The flag tells whether the text must be in the log or must be absent. The tabs around a
    // function name make it match as a whole field.
    for (const auto& [line, logged] : {
             std::pair{"\t2\t4\tCCmdHandler::HandleApiCmd\tAlloc ", true},
             {"\t2\t4\tCCmdHandler::CancelAllPendingCommands\tDelete ", true},
             {"\tCCmdGetFrequencyBands::AtResult\tGot result from Cmd: ", true},
             {"\tCCmdGetString::AtResult\tGot result from Cmd: ", false},
             {"\tCCmdGetInt::AtResult\tGot result from Cmd: ", false},
             {"\tCCmdGetGPSStatus::AtResult\tGot result from Cmd: ", false},
             {"Get wake config command - failed retrieving wake cause", true},
             {"Get wake config command - failed retrieving wake method", false},
             {"Failed to read AccumulatedTx", false},
             {"Failed to read accumulated tx", false},
         })
        EXPECT_EQ(log.find(line) != log.npos, logged) << line;
}

TEST_F(Link, TheRegistryMonitorEndsWithoutItsFarewellWhenItLosesTheKey) {
    StartWithModem();
    const std::string registry = pc.Read("registry.toml");
    // An empty registry takes the key away from the monitor. It is put back before the stop, and
    // the monitor must not have resumed and logged its normal end.
    pc.Write("registry.toml", "");
    WaitForLog("Failed to open Trelvane registry");
    pc.Write("registry.toml", registry);
    StopService();
    EXPECT_EQ(CountInLog("Registry monitor thread ended operation."), 0u);
}

TEST_F(Link, RecoversFromAnUnplugInMidCommand) {
    StartWithModem();
    client.ForgetEvents();
    modem.UnplugAtNext("+CGMM");
    const uint32_t lost = client.Send(TRV_CMD_GET_MODEL);
    client.WaitForEvent(TRV_EVENT_MODULE_STATE, MODULE_STATE_ABSENT);

    modem.Plug();
    AwaitModem();
    EXPECT_EQ(client.Request(TRV_CMD_GET_IMEI).Text(), kImei);
    // Checked after a later request has been answered: the lost one gets no answer, not even once
    // the modem is back.
    EXPECT_FALSE(client.HasResponse(lost));
}

TEST_F(Link, RestartsWhenTheModemGoesSilent) {
    StartWithModem();
    client.ForgetEvents();
    modem.SetSilent(true);
    client.Send(TRV_CMD_GET_MODEL);
    // The command has to be on its way before the clock moves, or the time would not count against
    // its answer.
    WaitForLog("SEND: AT+CGMM");
    // One millisecond more than two minutes.
    Advance(120001);
    client.WaitForEvent(TRV_EVENT_MODULE_STATE, MODULE_STATE_ABSENT);

    modem.SetSilent(false);
    AwaitModem();
    EXPECT_EQ(client.Request(TRV_CMD_GET_MODEL).Text(), "K9000");
}

TEST_F(Link, ScansSlowlyAfterThirtyAttemptsUntilAModemArrives) {
    StartService();
    // The steps are as long as the scan interval, 1500 ms. With the 30th attempt the interval
    // grows to 60000 ms.
    AdvanceUntil([&] { return CountInLog("(attempt: 30, next scan in 60000 ms)") > 0; }, 1500);
    EXPECT_THAT(Log(), HasSubstr("(attempt: 29, next scan in 1500 ms)"));
    modem.Plug(sim::Modem::Older);
    // Announces the new device, so the service need not sleep through the rest of the long
    // interval.
    Control("arrival");
    WaitForLog("Brisel: Wait extra time.");
}

// What the port look-up finds out about a modem goes with its port: the next one is taken for what it is.
TEST_F(Link, TakesEachModemThatArrivesForWhatItIs) {
    StartService();
    struct Case {
        sim::Modem::Variant variant;
        const char* asked;
        const char* notAsked;
        const char* mode;
    };
    // The log keeps the lines of earlier rounds, so the expected count grows per mode. The older
    // modem comes first and third, and its line must then be there once and twice.
    std::map<std::string, size_t> modesLogged;
    for (const auto& [variant, asked, notAsked, mode] :
         {Case{sim::Modem::Older, "AT*EVERS", "AT*EEVINFO=1", "K7720r mode: Y"},
          {sim::Modem::Current, "AT*EEVINFO=1", "AT*EVERS", "K7720r mode: N"},
          {sim::Modem::Older, "AT*EVERS", "AT*EEVINFO=1", "K7720r mode: Y"}}) {
        client.ForgetEvents();
        modem.Plug(variant);
        AwaitModem();
        EXPECT_EQ(CountInLog(mode), ++modesLogged[mode]) << mode;
        // The look-up sends commands of its own when a modem arrives; they are dropped so that
        // only those of the request are judged.
        modem.ClearCommands();
        EXPECT_EQ(client.Request(TRV_CMD_GET_HW_VERSION).ErrorCode, TRV_NO_ERRORS) << asked;
        EXPECT_THAT(modem.Commands(), Contains(asked));
        EXPECT_THAT(modem.Commands(), Not(Contains(notAsked)));
        modem.Unplug();
        // The next modem may be plugged in only when the service has noticed that this one is
        // gone.
        client.WaitForEvent(TRV_EVENT_MODULE_STATE, MODULE_STATE_ABSENT);
    }
}

TEST_F(Link, LetsGoOfAPortThatIsBeingRemoved) {
    StartWithModem();
    Control("query-remove");
    EXPECT_EQ(client.Request(TRV_CMD_GET_IMEI).ErrorCode, TRV_MODULE_NOT_AVAILABLE);
    EXPECT_THAT(Log(), HasSubstr("Device closed OK"));
    Control("removal");
    Settle();
    EXPECT_THAT(Log(), HasSubstr("Removal complete, reset sleep."));
}

TEST_F(Link, StartsAModemThatWasLeftWithItsEchoOff) {
    StartWithModem();
    client.Request(TRV_CMD_SEND_AT_COMMAND, CustomAt("ATE0\r\n"));
    // This makes the service close the port and open it again while the modem stays plugged in and
    // keeps its echo off.
    Control("query-remove");
    AwaitModem();
    EXPECT_EQ(client.Request(TRV_CMD_GET_IMEI).Text(), kImei);
    EXPECT_EQ(CountInLog("Restarting Trelvane"), 0u);
}

TEST_F(Link, KeepsTryingAPortThatAnotherProgramHolds) {
    modem.Plug();
    // The port is taken before the service starts, so its first attempts to open it must fail.
    auto otherProgram = os::SerialPort::Open("COM5", {});
    ASSERT_TRUE(otherProgram);
    StartService();
    // A second failure shows that the service tries again instead of giving up after the first.
    AdvanceUntil([&] { return CountInLog("Failed to open device..") > 1; }, 1000);
    EXPECT_EQ(client.Request(TRV_CMD_GET_IMEI).ErrorCode, TRV_MODULE_NOT_AVAILABLE);
    otherProgram.reset();
    AwaitModem();
    EXPECT_EQ(client.Request(TRV_CMD_GET_IMEI).Text(), kImei);
}

TEST_F(Link, GoesOnWithoutAReadyIndicationAndCountsThatWaitTowardsTheStartupDelay) {
    pc.Set("StartupDelay", 31000);
    modem.HoldReady(true);
    modem.Plug();
    StartService();
    AdvanceUntil([&] { return CountInLog("Adding extra startup sleep") > 0; });
    // Of the 31000 ms, 12000 have gone by in waiting for the ready report, which leaves 19000.
    EXPECT_THAT(Log(), HasSubstr("Adding extra startup sleep of 19000 ms"));
    AdvanceUntil([&] { return IsServing(); }, 1000);
    EXPECT_EQ(client.Request(TRV_CMD_GET_IMEI).Text(), kImei);
}

TEST_F(Link, PassesRawCommandsHoweverTheAnswerIsCutAndKeepsSecretsOutOfTheLog) {
    StartWithModem();
    // The answer arrives one byte at a time and must still be put together into the same lines.
    modem.SplitWrites(1);
    EXPECT_EQ(AsText(client.Request(TRV_CMD_SEND_AT_COMMAND, CustomAt("AT+CGMI;+CGMM\r\n")).payload),
              "Velmark\r\nK9000\0\n"s);
    modem.SplitWrites(0);

    // The echo is longer than a line may be.
    EXPECT_EQ(
        client.Request(TRV_CMD_SEND_AT_COMMAND, CustomAt("AT+" + std::string(3995, 'X') + "\r\n")).ErrorCode,
        TRV_AT_ERROR);
    for (const std::string& text : {"At\r\n"s, "AT+CGMI"s, "AT" + std::string(3997, 'X') + "\r\n"})
        EXPECT_EQ(client.Request(TRV_CMD_SEND_AT_COMMAND, CustomAt(text)).ErrorCode, TRV_INVALID_PARAMETER);

    // The PIN command is in lower case and behind another command, and its value must be kept out
    // of the log even so.
    client.Request(TRV_CMD_SEND_AT_COMMAND, CustomAt("at+cgmi;+cpin=\"secret\"\r\n"));
    modem.Report("AT+CPIN=\"secret\"");
    // The report reaches the client only up to the equals sign.
    EXPECT_EQ(client.WaitForEvent(TRV_EVENT_CUSTOM_UNSOLICITED).Text(), "AT+CPIN=");
    EXPECT_THAT(Log(), Not(HasSubstr("secret")));
}

// A client's time-out holds the module for every client: it gets no more than the longest of the service's own.
TEST_F(Link, CutsARawCommandsTimeoutToTheLongestOfTheServicesOwnCommands) {
    StartWithModem();
    modem.IgnoreNext("+HANG");
    // The largest 32-bit value is 4294967295 ms, or nearly 50 days; the service cuts it to 300000
    // ms, which is five minutes.
    client.Send(TRV_CMD_SEND_AT_COMMAND, CustomAt("AT+HANG\r\n", 0xFFFFFFFF));
    // The clock may only be moved once the modem has the command.
    WaitForCommand("AT+HANG");
    EXPECT_EQ(
        CountInLog("Timeout of 4294967295 ms cut to 300000 ms, the longest of the service's own commands"), 1u);
    EXPECT_EQ(CountInLog("Timeout set to: 300000 ms"), 1u);

    AdvanceUntil([&] { return CountInLog("Aborting CCmdGetString") > 0; }, 100000);
    // Giving up on the command also restarts the link, so the modem has to become ready again
    // before the next request.
    AwaitModem();
    EXPECT_EQ(client.Request(TRV_CMD_GET_IMEI).Text(), kImei);
}

TEST_F(Link, KeepsASecretOutOfTheLogHoweverTheCommandIsSpaced) {
    StartWithModem();
    // A space before the equals sign, and below also one after AT, must not hide the command from
    // the filter.
    client.Request(TRV_CMD_SEND_AT_COMMAND, CustomAt("AT+CPIN =\"secret\"\r\n"));
    modem.Report("AT + CPIN=\"secret\"");
    EXPECT_EQ(client.WaitForEvent(TRV_EVENT_CUSTOM_UNSOLICITED).Text(), "AT + CPIN=");
    EXPECT_THAT(Log(), Not(HasSubstr("secret")));
}

TEST_F(Link, AFaultInACommandLeavesADumpAndTheLoopGoesOn) {
    modem.Plug();
    // This build knows the extra request that crashes in a command. The modem is plugged in by
    // hand because the service does not start with the usual binary.
    StartService(LinuxBinary("faulty-service"));
    AwaitModem();
    client.Send(kCrashRequest);
    EXPECT_EQ(client.Request(TRV_CMD_GET_IMEI).Text(), kImei);
    // The shell expands the pattern, so the test need not know the full name of the dump.
    EXPECT_THAT(RunProgram({"sh", "-c", "cat Trelvane_*.dmp"}, pc.Folder()).output,
                HasSubstr("asked to crash"));
}

using ApiSocket = ServiceTest;

TEST_F(ApiSocket, ReassemblesPacketsAndSkipsExactlyAnOversizedPayload) {
    StartService();
    const auto diagnosis = [](uint32_t packetId, Bytes payload = {}) {
        return CommandPacket{
            .CmdId = TRV_CMD_GET_DIAGNOSIS, .PacketId = packetId, .payload = std::move(payload)}
            .Serialize();
    };
    // A complete packet with the id 100 sits at the start of a payload one byte over the limit. If
    // the service dropped only the header and read on, it would take the inside for a request and
    // answer 100.
    Bytes smuggled = diagnosis(100);
    smuggled.resize(kMaxRequestPayload + 1);
    PayloadWriter stream;
    stream.Raw(diagnosis(101, Bytes(kMaxRequestPayload))).Raw(diagnosis(102, smuggled)).Raw(diagnosis(103));
    const Bytes bytes = stream.Take();
    // Pieces of ten bytes cut through headers and payloads alike; the minimum keeps the last piece
    // within the buffer.
    for (size_t at = 0; at < bytes.size(); at += 10)
        client.SendBytes(ByteView{bytes}.subspan(at, std::min<size_t>(10, bytes.size() - at)));

    EXPECT_EQ(client.WaitForResponse(101).ErrorCode, TRV_NO_ERRORS);
    EXPECT_EQ(client.WaitForResponse(102).ErrorCode, TRV_INVALID_PARAMETER);
    EXPECT_EQ(client.WaitForResponse(103).ErrorCode, TRV_NO_ERRORS);
    // By now 103, which was sent last, has been answered, so an answer to 100 would have come
    // before it.
    EXPECT_FALSE(client.HasResponse(100));

    client.SendBytes(Bytes(kPacketHeaderSize, 'x'));
    WaitForLog("Magic number is wrong");
    EXPECT_EQ(client.Request(TRV_CMD_GET_DIAGNOSIS).ErrorCode, TRV_NO_ERRORS);
}

TEST_F(ApiSocket, DirectAnswersKeepTheErrorWordOfTheRequestButStatisticsTellTheirOwn) {
    StartWithModem();
    // Any value that the service would not set by itself will do. The answers that return it have
    // left the word of the request untouched.
    constexpr uint32_t kWord = 77;
    using Case = std::pair<uint32_t, uint32_t>;
    uint32_t packetId = 900;
    for (const auto& [id, error] : {Case{TRV_CMD_GET_IMSI, kWord},
                                    {TRV_CMD_GET_RADIO_STATE, kWord},
                                    {TRV_CMD_GET_CONNECTION_STATE, kWord},
                                    {TRV_CMD_GET_SIMLOCK_STATE, kWord},
                                    {TRV_CMD_GET_DIAGNOSIS, kWord},
                                    {TRV_CMD_GET_NET_STATISTICS, TRV_NOT_CONNECTED}}) {
        client.SendBytes(CommandPacket{.CmdId = id, .PacketId = ++packetId, .ErrorCode = kWord}.Serialize());
        EXPECT_EQ(client.WaitForResponse(packetId).ErrorCode, error) << id;
    }
}

TEST_F(ApiSocket, MovesToAFreePortAndTurnsAwayOneClientTooMany) {
    // Port 0 lets the system pick a free port. Listening on it keeps it occupied when the service
    // is told to use the same one.
    const os::Socket squatter = os::Socket::Create();
    ASSERT_TRUE(squatter.Bind(0) && squatter.Listen(1));
    pc.Set("Port", squatter.LocalPort());
    pc.Set("NCoreClients", 0u);
    StartService();
    uint32_t published = 0;
    // The port really used is written back to the registry, where clients can find it.
    EXPECT_TRUE(os::ReadRegistry(os::kProductKey, "Port", published) && published == port);

    const os::Socket second = os::Socket::Connect(port, 30000);
    Bytes refusal(100);
    ASSERT_TRUE(os::WaitReadable(second, 30000));
    // The buffer is cut to what was received. A failed read gives an empty text, which the
    // comparison below then reports.
    refusal.resize(second.Receive(refusal).value_or(0));
    EXPECT_EQ(AsText(refusal), "Sorry.. busy busy");
}

TEST_F(ApiSocket, DropsAClientThatStopsReadingAndNeverSendsAnOversizedAnswer) {
    StartWithModem();
    const std::string line(500, 'x');
    // 140 lines of 500 characters make 70000, too much for one answer, so the client gets an error
    // in place of a packet over the limit.
    modem.AnswerNext("+BIG", {std::vector(140, line)});
    EXPECT_EQ(client.Request(TRV_CMD_SEND_AT_COMMAND, CustomAt("AT+BIG\r\n")).ErrorCode, TRV_INTERNAL_ERROR);

    // Connects but never reads, so what the service sends to it piles up.
    const RawClient deaf{port};
    while (CountInLog("Closing Socket") == 0) {
        for (int i = 0; i < 100; ++i)
            modem.Report(std::string(2000, 'x'));
        // The usual client reads up to this mark in each round of about 200000 characters. It thus
        // keeps pace, and only the deaf one falls behind.
        modem.Report("end");
        client.WaitForEvent(TRV_EVENT_CUSTOM_UNSOLICITED,
                            [](const Received& event) { return event.Text() == "end"; });
    }
    EXPECT_EQ(client.Request(TRV_CMD_GET_IMEI).Text(), kImei);
}

using Program = ServiceTest;

TEST_F(Program, RunsInAConsoleUntilQAndOnlyOnce) {
    ChildProcess console{{LinuxBinary("Trelvane")}};
    // The first instance must be serving before the second one starts, or the second would not
    // find it running.
    ConnectClient(1);
    EXPECT_EQ(RunProgram({LinuxBinary("Trelvane")}).exitCode, 1);
    EXPECT_THAT(RunProgram({LinuxBinary("Trelvane"), "/HELP"}).output,
                HasSubstr("[install <path> | delete | help]"));

    client.Send(TRV_CMD_DEBUG_STATUS_DUMP);
    WaitForLog("@ Last Connection Result: 0");
    // The first two keys do nothing, and the third ends the program with exit code 0.
    console.Type("abq");
    EXPECT_EQ(console.Wait(), 0);
    EXPECT_THAT(console.Output(), HasSubstr("..Stopping Core..."));
}

}  // namespace
}  // namespace trv::test
