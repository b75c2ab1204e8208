// What the events of the module state carry, byte by byte, and whom they reach.

#include "platform/files.h"
#include "tests/e2e/connection/profile_test.h"

namespace trv::test {
namespace {

using testing::ElementsAre;

/// One profile as the profile status event lists it.
struct Entry {
    int32_t id = 0;
    std::u16string name, userName, password, dns1, dns2;
    std::string apn, protocols;
    std::u16string staticIp;

    // The flag after the id tells whether there is a password; the password itself follows later.
    // The tests compare whole payloads, so field order, text width and the padding at the end all
    // matter.
    void WriteTo(PayloadWriter& out) const {
        out.I32(id).U32(!password.empty()).Text16(name).Text16(userName).Text16(password);
        out.Text16(dns1).Text16(dns2).Text(apn).Text(protocols).Text16(staticIp).Align();
    }
};

// Inside this namespace the function hides the type of the same name, so ProfileStatus(...) in the
// tests below builds a payload.
Bytes ProfileStatus(ProfileStatus status, std::initializer_list<Entry> entries) {
    PayloadWriter out;
    out.I32(status).U32(static_cast<uint32_t>(entries.size()));
    for (const Entry& entry : entries)
        entry.WriteTo(out);
    return out.Take();
}

using Events = ProfileTest;

TEST_F(Events, OfAStartGoToEveryClientAndTellReadinessOnlyOnceTheModuleIsSetUp) {
    // The service starts before the module is plugged in, so the client also sees the module
    // arrive.
    StartService();
    modem.Plug();
    AwaitModem();
    const std::vector<Received> events = client.TakeEvents();

    std::vector<uint32_t> ids;
    std::vector<Bytes> moduleStates;
    for (const Received& event : events) {
        EXPECT_EQ(event.ClientId, kAllClients) << event.CmdId;
        // No request caused these events, so they carry packet number 0.
        EXPECT_EQ(event.PacketId, 0u) << event.CmdId;
        ids.push_back(event.CmdId);
        if (event.CmdId == TRV_EVENT_MODULE_STATE)
            moduleStates.push_back(event.payload);
    }
    // Clients learn that the module is ready from the end of its set-up, and not from a module state of 2.
    EXPECT_THAT(moduleStates, ElementsAre(Words(MODULE_STATE_INITIALIZING)));
    const auto done = std::find(ids.begin(), ids.end(), TRV_EVENT_INITIALIZATION_DONE);
    // The position is used as an index below, so the test has to stop here if the event is
    // missing.
    ASSERT_NE(done, ids.end());
    EXPECT_EQ(std::count(ids.begin(), ids.end(), TRV_EVENT_INITIALIZATION_DONE), 1);
    // There is one id for each event, so a position among the ids is also the position of the
    // event.
    EXPECT_TRUE(events[done - ids.begin()].payload.empty());
    EXPECT_LT(std::find(ids.begin(), ids.end(), TRV_EVENT_MODULE_STATE), done);
    // The search begins at the end of the set-up, so a radio state sent earlier would not satisfy
    // it.
    EXPECT_NE(std::find(done, ids.end(), TRV_EVENT_CFUN_UPDATE), ids.end()) << "the radio state follows";
}

TEST_F(Events, TheStateGoesToTheClientThatAsksForItInItsOrder) {
    StartWithModem();
    // Clears away the events of the start, so that the check at the end sees only what the other
    // client's request caused.
    client.ForgetEvents();
    RawClient late{port};
    const uint32_t request = late.Send(TRV_CMD_GET_STATUS);
    const Received answer = late.WaitForResponse(request);
    EXPECT_EQ(answer.ErrorCode, TRV_NO_ERRORS);
    EXPECT_NE(answer.ClientId, kAllClients);

    std::vector<std::pair<uint32_t, Bytes>> events;
    // Taken straight after the answer with no further wait, so the whole state must have arrived
    // by then.
    for (const Received& event : late.TakeEvents()) {
        events.emplace_back(event.CmdId, event.payload);
        EXPECT_EQ(event.ClientId, answer.ClientId) << event.CmdId;
        EXPECT_EQ(event.ErrorCode, TRV_NO_ERRORS) << event.CmdId;
    }
    // The texts 001 and 01 are the 00101 of the registration event in two parts. This payload has
    // no padding: 4 + 9 + 4 + 3 + 5 gives 25 bytes, each text with its zero byte.
    const Bytes cell = PayloadWriter{}.I32(0x22).Text("0001B2C3").Text("001").Text("01").Text("00A1").Take();
    EXPECT_THAT(
        events,
        ElementsAre(
            std::pair{TRV_EVENT_MODULE_STATE, Words(MODULE_STATE_READY)},
            std::pair{TRV_EVENT_CFUN_UPDATE, Words(RADIO_ON)}, std::pair{TRV_EVENT_SIMLOCK, Words(SIM_READY)},
            std::pair{
                TRV_EVENT_NET_REGISTRATION,
                PayloadWriter{}.I32(REG_HOME).I32(0x22).Text("Test Network").Text("00101").Align().Take()},
            std::pair{TRV_EVENT_CONNECTION,
                      PayloadWriter{}.I32(CONNECTION_DISCONNECTED).Text("0.0.0.0").Take()},
            std::pair{TRV_EVENT_GPS_STATUS, Words(GPS_STATUS_OFF, 0, GPS_MODE_OFF, 0)},
            std::pair{TRV_EVENT_PS_REGISTRATION_STATE, Words(REG_HOME)},
            std::pair{TRV_EVENT_CS_REGISTRATION_STATE, Words(REG_HOME)},
            std::pair{TRV_EVENT_CURRENT_CELL_INFO, cell}));
    // Gives a stray event time to reach the first client before its queue is checked.
    Settle();
    EXPECT_THAT(client.TakeEvents(), testing::IsEmpty());
}

TEST_F(Events, TheProfileStatusCarriesTheWholeProfileWithTheApnThatLastWorked) {
    // Two profiles for the home network, both preferred, and one for no network of ours.
    const std::string home = "1,F,1,Home,first,me,pw,9.9.9.9,1,second,8.8.4.4,pap,,,,,Home net,IPV4\n";
    const std::string spare = "1,F,1,Spare,spare.apn,,,,1,spare.two,,,,,,,,IPV4\n";
    pc.Write("ConnectionProfiles.csv", home + "2,F,2,Far,far.apn,,,,1,,,,,,,,,IPV4\n");
    // Selects the APN in the tenth field, "second", over the one in the fifth, so the event must
    // name "second".
    pc.Set("LastSuccessfulApn", 2);
    StartWithModem();
    // A profile chosen automatically is listed with the id 0, and the file's "pap" becomes 00010.
    // The profile for the other network must not appear.
    const Entry automatic{.name = u"Home",
                          .userName = u"me",
                          .password = u"pw",
                          .dns1 = u"9.9.9.9",
                          .dns2 = u"8.8.4.4",
                          .apn = "second",
                          .protocols = "00010"};
    EXPECT_EQ(client.WaitForEvent(TRV_EVENT_PROFILE_STATUS).payload,
              ProfileStatus(AUTO_PROFILE_SET, {automatic}));

    // A profile of the user's own has no other APN, and says that it has no password.
    const Profile mine{.name = u"Mine",
                       .apn = "mine.apn",
                       .userName = u"user",
                       .dns1 = u"1.1.1.1",
                       .staticIp = u"10.0.0.9",
                       .protocols = "00001"};
    // A profile chosen by hand is listed with the id it was given here, unlike the automatic one.
    const int32_t id = Choose(mine);
    EXPECT_EQ(client.WaitForEvent(TRV_EVENT_PROFILE_STATUS).payload,
              ProfileStatus(MANUAL_PROFILE_SET, {{.id = id,
                                                  .name = u"Mine",
                                                  .userName = u"user",
                                                  .dns1 = u"1.1.1.1",
                                                  .apn = "mine.apn",
                                                  .protocols = "00001",
                                                  .staticIp = u"10.0.0.9"}}));
    // The service is stopped before the file changes, and the next start works with the new lines.
    StopService();

    // Candidates are listed with the APN that they name first, in the order of the list, which holds the
    // file's lines last first.
    pc.Write("ConnectionProfiles.csv", home + spare);
    // Takes back the choice made by hand; otherwise "Mine" would still be current and no
    // candidates would be listed.
    pc.Set("ProfileId", 0u);
    StartWithModem();
    Entry first = automatic;
    first.apn = "first";
    // This line names no protocols, which comes out as 00111.
    const Entry other{.name = u"Spare", .apn = "spare.apn", .protocols = "00111"};
    const Bytes candidates = client.WaitForEvent(TRV_EVENT_PROFILE_STATUS).payload;
    EXPECT_EQ(candidates, ProfileStatus(MULTIPLE_AUTO_PROFILE_MATCHES_FOUND, {other, first}));
}

TEST_F(Events, TheSuplSettingsCarryTheAccountAndWhetherItWasChosenForTheNetwork) {
    struct Case {
        const char* file;
        uint32_t enabled, allowNi;
        Bytes payload;
    };
    // The two switches are 1, 0 in one case and 0, 1 in the other, so exchanged fields would show.
    // The file has the APN before the user name, the event after the password. In the second case
    // five empty texts take a byte each behind 12 bytes of numbers, and three more bytes pad 17 to
    // 20: hence the 8 zero bytes.
    const Case cases[] = {
        {"1,Mine,slp.example,supl.apn,suser,spw,00010,IPV6\r\n", 1, 0,
         PayloadWriter{}
             .I32(MANUAL_PROFILE_SET)
             .U32(1)
             .U32(0)
             .Text("slp.example")
             .Text("suser")
             .Text("spw")
             .Text("supl.apn")
             .Text("00010")
             .Align()
             .U32(0)
             .I32(1)
             .Take()},
        // Nothing for this network: five empty texts and the padding after them.
        {nullptr, 0, 1,
         PayloadWriter{}.I32(NO_AUTO_PROFILE_MATCH_FOUND).U32(0).U32(1).Raw(Bytes(8)).U32(1).I32(0).Take()},
    };
    for (const Case& c : cases) {
        // Both branches set the file and the chosen id, so nothing of the case before is left
        // over.
        if (c.file) {
            pc.Write("CustomSuplProfiles.csv", c.file);
            pc.Set("SuplProfileId", 1);
        } else {
            os::RemoveFile(pc.Path("CustomSuplProfiles.csv"));
            pc.Set("SuplProfileId", 0u);
        }
        // Set before the start, because the event that is compared comes from the start itself;
        // stopping at the end of each round lets the next case begin afresh.
        pc.Set("SuplEnabled", c.enabled);
        pc.Set("SuplAllowNI", c.allowNi);
        StartWithModem();
        EXPECT_EQ(client.WaitForEvent(TRV_EVENT_SUPL_SETTINGS_UPDATE).payload, c.payload) << c.payload.size();
        StopService();
    }
}

}  // namespace
}  // namespace trv::test
