/*
 * Runs the service against a simulated module and checks what a client sees of a connection:
 * answers, events, statistics, settings, the history file and the log. An accepted connect request
 * only starts the attempt; what came of it arrives as a connection event, so the tests send the
 * request and then run the clock until the awaited state is reported. Awaiting takes events off
 * the client's queue and drops those in other states, so the order of the waits matters. Failures
 * and addresses are set in the simulation before the step that is to meet them. The traffic tests
 * use the same fixture under a second name.
 */
#include "tests/e2e/connection/profile_test.h"

namespace trv::test {
namespace {

using namespace std::string_literals;
using sim::PacketData;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::MatchesRegex;
using testing::Not;

// Eight bytes make a word, so 40 bytes give the five statistics. The error code is not looked at:
// an answer with an error still yields the words it carries.
std::vector<uint64_t> LongWords(const Received& answer) {
    PayloadReader in{answer.payload};
    std::vector<uint64_t> words(answer.payload.size() / 8);
    for (uint64_t& word : words)
        word = in.U64();
    return words;
}

class Connect : public ProfileTest {
protected:
    sim::Locked<PacketData> Data() { return modem.Get<PacketData>(); }

    /// The next event in this state, with the clock running fast until it comes.
    Received Await(ConnectionState state) {
        Received event;
        AdvanceUntil(
            [&] {
                // Events in other states are dropped on the way, and the loop stops at the first
                // match, so later events stay queued. Two calls in a row for the same state
                // therefore stand for two separate events.
                while (client.CountEvents(TRV_EVENT_CONNECTION) > 0) {
                    event = client.WaitForEvent(TRV_EVENT_CONNECTION);
                    if (event.Word() == state)
                        return true;
                }
                return false;
            },
            250);
        return event;
    }

    /// The event that tells what came of the attempt.
    Received Attempt(ConnectionState outcome = CONNECTION_CONNECTED) {
        // An event can name the connected state and still carry an error, which is why callers
        // compare its ErrorCode too.
        EXPECT_EQ(client.Request(TRV_CMD_CONNECT_NDIS).ErrorCode, TRV_NO_ERRORS);
        return Await(outcome);
    }
    // A failed assertion leaves only this helper; the calling test runs on.
    void GoOnline() { ASSERT_EQ(Attempt().ErrorCode, TRV_NO_ERRORS); }
    void Disconnect() {
        EXPECT_EQ(client.Request(TRV_CMD_DISCONNECT).ErrorCode, TRV_NO_ERRORS);
        EXPECT_EQ(Await(CONNECTION_DISCONNECTED).ErrorCode, TRV_NO_ERRORS);
    }

    std::vector<uint64_t> Statistics() { return LongWords(client.Request(TRV_CMD_GET_NET_STATISTICS)); }
    std::vector<uint64_t> Totals() { return LongWords(client.Request(TRV_CMD_GET_PERSISTENT_NET_STATISTICS)); }
    /// Returns when the service has looked at the adapter's counters.
    void Transfer(uint32_t sent, uint32_t received) {
        // Only the received count is waited for. With 0 received the condition would hold at once,
        // so tests that care about sent bytes still pass at least 1 for the other direction.
        const uint64_t before = Statistics().at(1);
        Data()->AddTraffic(sent, received);
        AdvanceUntil([&] { return Statistics().at(1) == before + received; }, 500);
    }
    std::string DnsServers() { return std::string{AsText(client.Request(TRV_CMD_GET_DNS_SERVERS).payload)}; }
};

TEST_F(Connect, FromALockedSimToTrafficAndBack) {
    modem.Get<sim::SimCard>()->pin = {.code = "73915", .attempts = 3, .enabled = true};
    StartWithModem();
    EXPECT_THAT(Statistics(), ElementsAre(0, 0, 0, 0, 0));
    // While the SIM is locked, the refusal comes in the answer to the request itself.
    EXPECT_EQ(client.Request(TRV_CMD_CONNECT_NDIS).ErrorCode, TRV_NO_VALID_DATA);

    const auto enterPin = [this](const char* pin) {
        return client.Request(TRV_CMD_UNLOCK_SIM, PayloadWriter{}.U32(1).Text(pin).Take()).ErrorCode;
    };
    EXPECT_EQ(enterPin("86426"), CmeError(11));
    EXPECT_EQ(enterPin("73915"), TRV_NO_ERRORS);
    client.WaitForEvent(TRV_EVENT_PROFILE_STATUS, AUTO_PROFILE_SET);
    client.WaitForEvent(TRV_EVENT_NET_REGISTRATION, REG_HOME);
    Settle();
    EXPECT_EQ(Current().name, u"Test Network");

    modem.ClearCommands();
    // These 77 bytes come before the connection and must not show up in the 1200 and 34000
    // expected below.
    Data()->AddTraffic(77, 77);
    EXPECT_EQ(Attempt().payload, PayloadWriter{}.I32(CONNECTION_CONNECTED).Text("10.64.64.64").Take());
    EXPECT_THAT(modem.Commands(),
                testing::IsSupersetOf({"AT*EIAD=1,1", R"(AT+CGDCONT=1,"IP","internet","0.0.0.0",0,0)",
                                       "AT*E2NAP=1", "AT*ENAP=1,1", "AT+CGPADDR"}));
    EXPECT_EQ(modem.Count("*EIAAUW"), 0u);
    // An octal escape ends after three digits, so \000 does not swallow the 10 behind it, and the
    // s suffix keeps the zero bytes in the comparison.
    EXPECT_EQ(DnsServers(), "10.11.12.13\00010.11.12.14\0"s);
    EXPECT_EQ(Setting("AutoConnect"), 1u);
    EXPECT_EQ(client.Request(TRV_CMD_CONNECT_NDIS).ErrorCode, TRV_ALREADY_CONNECTED_OR_CONNECTING);

    Transfer(1200, 34000);
    EXPECT_EQ(client.Request(TRV_CMD_GET_NET_STATISTICS).ErrorCode, TRV_NO_ERRORS);
    Disconnect();
    EXPECT_EQ(Setting("AutoConnect"), 0u);

    // After the end the answer has the code TRV_NOT_CONNECTED, but its payload still holds the
    // figures of the last connection.
    const std::vector<uint64_t> last = Statistics();
    EXPECT_EQ(client.Request(TRV_CMD_GET_NET_STATISTICS).ErrorCode, TRV_NOT_CONNECTED);
    EXPECT_GT(last.at(2), 0u);
    // There has been one connection, so the totals equal its own figures. The third word is
    // repeated in its history line as well.
    EXPECT_THAT(Totals(), ElementsAre(1200, 34000, last[2]));
    EXPECT_THAT(pc.Read("history.dat"),
                MatchesRegex("[0-9]{10}\r\n[0-9]{10};" + std::to_string(last[2]) + ";1200;34000\r\n"));
    Advance(5000);
    EXPECT_EQ(Statistics(), last);
    // The quote, space or equals sign in front keeps the same digits inside a longer number from
    // counting as a logged PIN.
    EXPECT_THAT(Log(), Not(testing::ContainsRegex("[\" =](73915|86426)")));
}

TEST_F(Connect, GivesTheModuleTheAccountOfTheProfile) {
    StartWithModem();
    // An account lists APN, address, user name, password and protocols. Spaces are taken out of
    // APN and address, so " my apn" becomes "myapn". An empty APN becomes "no.apn.set", while
    // "blank" gives an empty one and no address. The value 00111 shows up only beside a user name,
    // but a chosen 00010 is passed on without one.
    const std::pair<Profile, PacketData::Account> cases[] = {
        {{.apn = ""}, {"no.apn.set"}},
        {{.apn = "blank", .staticIp = u"10.0.0.9"}, {""}},
        {{.apn = " my apn", .staticIp = u"10.0. 0.9"}, {"myapn", "10.0.0.9"}},
        {{.protocols = "00010"}, {"internet", "", "", "", "00010"}},
        {{.userName = u"me", .password = u"secret"}, {"internet", "", "me", "secret", "00111"}},
        {{.userName = u"m\xE5", .password = u"secret\";+CFUN=4"},
         {"internet", "", "m\xE5", "secret\";+CFUN=4", "00111"}},
        {{.userName = u"work\\me", .password = u"secret"}, {"internet", "", "work\\me", "secret", "00111"}},
    };
    for (const auto& [profile, account] : cases) {
        Choose(profile);
        GoOnline();
        EXPECT_EQ(Data()->account, account) << AsText(profile.UpdateRequest());
        Disconnect();
    }
    // Two of the seven cases need UCS2: the one with \xE5 and a quote, and the one with a
    // backslash. Each switches the character set there and back once.
    EXPECT_EQ(modem.Count(R"(AT+CSCS="UCS2")"), 2u);
    EXPECT_EQ(modem.Count(R"(AT+CSCS="004900520041")"), 2u);
    EXPECT_THAT(Log(), Not(HasSubstr("secret")));
    // The UCS2 commands spell text in hex digits, so the password must be absent from the log in
    // that form too.
    EXPECT_THAT(Log(), Not(HasSubstr("007300650063")));

    // Settling first keeps late commands of the last disconnection out of the list, which has to
    // be empty at the end.
    Settle();
    modem.ClearCommands();
    // A quote or semicolon in these fields gets the request refused before a command goes out,
    // whereas the password above may hold both.
    for (const Profile& profile :
         {Profile{.apn = "a\";+CFUN=4"}, {.staticIp = u"1.\""}, {.protocols = "1;+X"}}) {
        Choose(profile);
        EXPECT_EQ(client.Request(TRV_CMD_CONNECT_NDIS).ErrorCode, TRV_NO_VALID_DATA);
    }
    EXPECT_THAT(modem.Commands(), IsEmpty());
}

TEST_F(Connect, SpellsAPasswordWithAControlCharacterInUcs2) {
    // User name and password are the sixth and seventh fields. The twelfth, for the protocols, is
    // empty, and the account then gets 00111.
    pc.Write("ConnectionProfiles.csv", "1,F,1,Home,internet,me,se\x01cret,,1,,,,,,,,,IPV4\n");
    StartWithModem();
    GoOnline();
    EXPECT_EQ(Data()->account, (PacketData::Account{"internet", "", "me", "se\x01cret", "00111"}));
    EXPECT_EQ(modem.Count(R"(AT+CSCS="UCS2")"), 1u);
    EXPECT_EQ(modem.Count("\x01"), 0u);
}

TEST_F(Connect, UsesTheProfilesDnsServersOrElseTheNetworks) {
    StartWithModem();
    Data()->dns = "10.11.12.13 10.11.12.14 10.11.12.15";
    const std::pair<Profile, std::string> cases[] = {
        {{.dns1 = u"9.9. 9.9", .dns2 = u"8.8.4.4"}, "9.9.9.9\0008.8.4.4\0"s},
        {{.dns1 = u"1.2.3.400", .dns2 = u"8.8.4.4"}, "8.8.4.4\0\0"s},
        {{}, "10.11.12.13\00010.11.12.14\0"s},
    };
    for (const auto& [profile, servers] : cases) {
        Choose(profile);
        GoOnline();
        EXPECT_EQ(DnsServers(), servers);
        Disconnect();
    }
}

TEST_F(Connect, ReportsWhyTheNetworkRefused) {
    StartWithModem();
    using Case = std::pair<const char*, ErrorCode>;
    // SM50 and an empty report end in the same code, 18. The refusal is set anew before each
    // attempt.
    for (const auto& [report, code] :
         {Case{" SM33", 1010}, {" SM112", 1035}, {" SM50", 18}, {"GMM10", 17}, {"", 18}}) {
        Data()->RefuseNextConnection(report);
        EXPECT_EQ(Attempt(CONNECTION_DISCONNECTED).ErrorCode, code) << report;
    }
    GoOnline();
    // Queued before the drop, so that it is there when the service asks for the cause. The event
    // then carries the AT error, while a later request still gets the 38 of SM38.
    modem.FailNext("+CEER");
    Data()->Drop(" SM38");
    EXPECT_EQ(Await(CONNECTION_DISCONNECTED).ErrorCode, TRV_AT_ERROR);
    EXPECT_EQ(client.Request(TRV_CMD_GET_DISCONNECT_CAUSE).Word(), 38);

    modem.Report("*E2NAP: 5");
    EXPECT_EQ(client.WaitForEvent(TRV_EVENT_CUSTOM_UNSOLICITED).Text(), "*E2NAP: 5");
}

TEST_F(Connect, TriesTheOtherApnOnceAndRemembersWhichWorked) {
    pc.Write("ConnectionProfiles.csv", "1,F,1,Home,first,,,,1,second,,,,,,,,IPV4\n");
    StartWithModem();
    Data()->knownApns = {"second"};
    // One request has two outcomes: "first" is refused, then the service connects with "second"
    // without being asked again.
    EXPECT_EQ(Attempt(CONNECTION_DISCONNECTED).ErrorCode, TRV_SM27_MISSING_OR_UNKNOWN_APN);
    EXPECT_EQ(Await(CONNECTION_CONNECTED).ErrorCode, TRV_NO_ERRORS);
    EXPECT_EQ(Current().apn, "second");

    // A request refused while connected still names the APN in use, so the end of this connection is retried
    // with the other one.
    EXPECT_EQ(client.Request(TRV_CMD_CONNECT_NDIS).ErrorCode, TRV_ALREADY_CONNECTED_OR_CONNECTING);
    modem.ClearCommands();
    Data()->Drop();
    // This is the drop itself; the next disconnection is the refusal of "first" in the retry.
    Await(CONNECTION_DISCONNECTED);
    EXPECT_EQ(Await(CONNECTION_DISCONNECTED).ErrorCode, TRV_SM27_MISSING_OR_UNKNOWN_APN);
    // Leaves time for further tries, so that the counts of 1 show there were none.
    Settle();
    EXPECT_EQ(modem.Count(R"(AT+CGDCONT=1,"IP","first","0.0.0.0",0,0)"), 1u);
    EXPECT_EQ(modem.Count("AT*ENAP=1"), 1u);

    modem.ClearCommands();
    Data()->knownApns = {"neither"};
    Attempt(CONNECTION_DISCONNECTED);
    // "second" leads again because it was the last to work, although "first" was tried after it.
    EXPECT_EQ(modem.Commands().at(1), R"(AT+CGDCONT=1,"IP","second","0.0.0.0",0,0)");
    Await(CONNECTION_DISCONNECTED);
    Settle();
    EXPECT_EQ(modem.Count("AT*ENAP=1"), 2u);
}

TEST_F(Connect, AClientGetsTwoTriesAndTheServiceThirteenBeforeItStartsAfresh) {
    StartWithModem();
    // Each try sends one +CGDCONT and meets one queued failure of *ENAP=1, so the cleared command
    // list counts the tries.
    const auto refuse = [this](int times) {
        modem.ClearCommands();
        while (times-- > 0)
            modem.FailNext("*ENAP=1");
    };
    refuse(2);
    EXPECT_EQ(client.Request(TRV_CMD_CONNECT_NDIS).ErrorCode, TRV_FAILED_TO_CONNECT);
    EXPECT_EQ(modem.Count("+CGDCONT"), 2u);

    // The request has switched connecting automatically on.
    modem.Unplug();
    client.WaitForEvent(TRV_EVENT_MODULE_STATE, MODULE_STATE_ABSENT);
    // Queued while the module is away, because the service connects by itself once it is back.
    refuse(13);
    modem.Plug();
    AdvanceUntil([this] { return CountInLog("System Failed to connect") > 0; }, 250);
    client.WaitForEvent(TRV_EVENT_MODULE_STATE, MODULE_STATE_ABSENT);
    AwaitModem();
    // The count is still 13 with the module back, since AutoConnect is now 0 and nothing tries
    // again.
    EXPECT_EQ(modem.Count("+CGDCONT"), 13u);
    EXPECT_EQ(Setting("AutoConnect"), 0u);
}

TEST_F(Connect, WaitsForTheAdapterToGetTheModulesAddress) {
    StartWithModem();
    // The module has 10.64.64.64. While the adapter shows another address, the attempt stays in
    // the verifying state.
    Data()->ForceAdapterAddress("10.0.0.1");
    Attempt(CONNECTION_VERIFYING);
    AdvanceUntil([this] { return CountInLog("unupdated IP (10.0.0.1, 10.64.64.64)") > 0; });
    Data()->ForceAdapterAddress(std::nullopt);
    EXPECT_EQ(Await(CONNECTION_CONNECTED).ErrorCode, TRV_NO_ERRORS);
    Disconnect();

    modem.FailNext("+CGPADDR");
    EXPECT_EQ(Attempt().ErrorCode, TRV_AT_ERROR);
    Await(CONNECTION_DISCONNECTED);

    // With an empty text the adapter has no address. The service gives up after 81 looks, without
    // the reset that a link-local address brings in the next test.
    Data()->ForceAdapterAddress("");
    EXPECT_EQ(Attempt().ErrorCode, TRV_FAILED_TO_CONNECT);
    Await(CONNECTION_DISCONNECTED);
    EXPECT_EQ(CountInLog("TP_GetIpAddress returned 3"), 81u);
    EXPECT_EQ(modem.Count("*E2RESET"), 0u);

    // The wait must not leave a connection behind when the module goes.
    Attempt(CONNECTION_VERIFYING);
    // With this off the returning module stays offline, so a connection event after it could come
    // only from the abandoned wait.
    pc.Set("AutoConnect", 0u);
    modem.Plug();
    client.WaitForEvent(TRV_EVENT_MODULE_STATE, MODULE_STATE_ABSENT);
    client.ForgetEvents();
    AwaitModem();
    EXPECT_EQ(client.CountEvents(TRV_EVENT_CONNECTION), 0u);
    EXPECT_EQ(client.Request(TRV_CMD_GET_CONNECTION_STATE).Word(), CONNECTION_DISCONNECTED);
}

TEST_F(Connect, ALinkLocalAddressRestartsTheModuleOnlyOnce) {
    StartWithModem();
    // 169.254.x.x is the range from which a PC picks an address when none is assigned to it. The
    // first time, the service resets the module; the second time, it just ends the connection.
    Data()->ForceAdapterAddress("169.254.7.7");
    EXPECT_EQ(Attempt().ErrorCode, 20u);
    client.WaitForEvent(TRV_EVENT_MODULE_STATE, MODULE_STATE_ABSENT);

    // After its restart it connects by itself.
    EXPECT_EQ(Await(CONNECTION_CONNECTED).ErrorCode, 20u);
    Await(CONNECTION_DISCONNECTED);
    Settle();
    EXPECT_EQ(modem.Count("*E2RESET"), 1u);
    EXPECT_EQ(modem.Count("AT*ENAP=0"), 2u);
}

TEST_F(Connect, TheOlderModuleConnectsToo) {
    StartWithModem(sim::Modem::Older);
    GoOnline();
    // The module in the first test gets AT*EIAD=1,1 instead.
    EXPECT_EQ(modem.Count("AT*EIAD=0"), 1u);
    EXPECT_EQ(client.Request(TRV_CMD_GET_CONNECTION_STATE).Word(), CONNECTION_CONNECTED);
    Disconnect();
}

using Traffic = Connect;

TEST_F(Traffic, IsCountedAcrossAWrapButNotAcrossAJumpAndOnTheRightAdapter) {
    // The two descriptions begin alike, but the first adapter is down, so the counters have to
    // come from the second.
    modem.SetDevice("another adapter",
                    "[[adapter]]\ndescription = 'Mobile Broadband Network Adapter'\nup = false\n"
                    "[[adapter]]\ndescription = 'Mobile Broadband Network Adapter - Packet Scheduler'\n");
    StartWithModem();
    // This leaves the sent counter 296 short of 2^32. The 496 bytes sent next take it past the
    // wrap to 200, and must still count as 496.
    Data()->AddTraffic(4294967000, 0);
    GoOnline();
    Transfer(496, 1);
    // The jump in sent bytes is ignored, so the count stays at 496, but the one received byte
    // still counts; each direction is judged by itself.
    Transfer(6000000, 1);
    EXPECT_EQ(Statistics().at(0), 496u);
    EXPECT_THAT(Log(), HasSubstr("Too large TX stat delta. Ignoring."));

    // A rate that 32 bits would get wrong. A pass that comes late gives none, so it may take another.
    EXPECT_TRUE(Eventually([this] {
        Transfer(0, 4900000);
        return Statistics().at(4) > 900000;
    }));
}

TEST_F(Traffic, IsKeptHoweverTheConnectionEnds) {
    StartWithModem();
    GoOnline();
    Transfer(1, 10);
    // Plugging in again makes the module vanish first, which ends the connection without a
    // request. AutoConnect is still on, so the next connection comes unasked.
    modem.Plug();
    client.WaitForEvent(TRV_EVENT_MODULE_STATE, MODULE_STATE_ABSENT);
    EXPECT_THAT(Statistics(), ElementsAre(1, 10, testing::_, testing::_, testing::_));

    Await(CONNECTION_CONNECTED);
    Transfer(2, 20);
    Control("suspend");
    AdvanceUntil([this] { return CountInLog("Closing down Device") > 0; });
    Control("resume");

    Await(CONNECTION_CONNECTED);
    // Nothing here waits for the counters to be read, so the clock is moved on before the service
    // stops.
    Data()->AddTraffic(3, 30);
    Advance(600);
    StopService();
    EXPECT_THAT(pc.Read("history.dat"),
                MatchesRegex("[0-9]+\r\n[0-9;]+;1;10\r\n[0-9;]+;2;20\r\n[0-9;]+;3;30\r\n"));
    // The sum over the three connections: 10 + 20 + 30.
    EXPECT_EQ(Setting("AccumulatedRx"), 60u);
}

TEST_F(Traffic, TotalsAreResetTogetherWithTheHistoryOrNotAtAll) {
    pc.Write("history.dat", "1000\r\n1000;5;6;7\r\n");
    pc.Set("AccumulatedTx", 6);
    StartWithModem();
    // With the folder gone the history cannot be rewritten, so the reset must fail and leave the
    // total of 6 alone.
    pc.Set("TrelvanePath", pc.Path("gone"));
    EXPECT_EQ(client.Request(TRV_CMD_RESET_PERSISTENT_NET_STATISTICS).ErrorCode, TRV_INTERNAL_ERROR);
    EXPECT_THAT(Totals(), ElementsAre(6, 0, 0));

    pc.Set("TrelvanePath", pc.Folder());
    GoOnline();
    Transfer(100, 200);
    // A reset in mid-connection closes the running count: its 100 and 200 get a history line of
    // their own, the old line stays, and only the time at the top is new. What follows counts from
    // zero, hence the 1 and 2 at the end.
    EXPECT_EQ(client.Request(TRV_CMD_RESET_PERSISTENT_NET_STATISTICS).ErrorCode, TRV_NO_ERRORS);
    EXPECT_THAT(Totals(), ElementsAre(0, 0, 0));
    EXPECT_THAT(pc.Read("history.dat"), MatchesRegex("[0-9]{10}\r\n1000;5;6;7\r\n[0-9;]+;100;200\r\n"));
    Transfer(1, 2);
    Disconnect();
    EXPECT_THAT(Totals(), ElementsAre(1, 2, testing::Gt(0u)));
}

}  // namespace
}  // namespace trv::test
