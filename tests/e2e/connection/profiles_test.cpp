/*
 * Drives a service and a simulated modem through the life of connection profiles: the choice by
 * SIM, the user's own ones, imports, limits and what is left after failures and restarts. The
 * fixture writes a one-line operator list before any service starts, and a test that needs other
 * files or settings replaces them before its own start. Requests then go through the client, and
 * the effects are read back from answers, events, the log and the saved files. Events and log
 * lines pile up, so tests forget or count the old ones before they wait for new ones.
 */
#include <sys/stat.h>

#include "platform/files.h"
#include "platform/format.h"
#include "tests/e2e/connection/profile_test.h"

namespace trv::test {
namespace {

using namespace std::string_literals;
using testing::Contains;
using testing::ElementsAre;
using testing::Field;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

constexpr char kCustomFile[] = "CustomProfiles.csv";

/// `network` is the first three columns.
std::string Predefined(const std::string& network, const std::string& name, int autoLoad = 1,
                       const std::string& slp = "") {
    // The words `second` and `Long name` show only in the extended list, as "apn/second" and
    // "Home/Long name". `autoLoad` ranks entries that match the same SIM.
    return Format("%s,%s,apn,,,,%d,second,,,%s,,,,Long name,IPV4\n", network, name, autoLoad, slp);
}

class Profiles : public ProfileTest {
protected:
    Profiles() { pc.Write("ConnectionProfiles.csv", Predefined("1,F,1", "Home")); }

    // Reads both list layouts. The extended one has a further text straight after the name and
    // another after the APN; each is appended behind a slash and is read only when it is there, or
    // the fields after it would shift.
    std::vector<Profile> List(uint32_t request = TRV_CMD_GET_PROFILE_LIST) {
        const bool extended = request == TRV_CMD_GET_PROFILE_LIST_EX;
        const Received answer = client.Request(request);
        EXPECT_LE(answer.payload.size(), kMaxResponsePayload);
        PayloadReader in{answer.payload};
        std::vector<Profile> profiles(in.U32());
        for (Profile& profile : profiles) {
            profile.id = in.I32();
            in.I32();
            profile.name = in.Text16();
            profile.name += extended ? u"/" + in.Text16() : u"";
            profile.userName = in.Text16();
            profile.password = in.Text16();
            profile.dns1 = in.Text16();
            profile.dns2 = in.Text16();
            profile.apn = in.Text();
            profile.apn += extended ? "/" + in.Text() : "";
            profile.protocols = in.Text();
            profile.staticIp = in.Text16();
            // The texts vary in length, so the padding after each record has to be skipped before
            // the next id is read.
            in.Align();
        }
        EXPECT_TRUE(in.Done());
        return profiles;
    }

    /// Such as "1 Mine".
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        // Predefined profiles have the id 0, so the one of the fixture appears as "0 Home".
        for (const Profile& profile : List())
            names.push_back(Format("%d %S", profile.id, profile.name));
        return names;
    }

    Received Import(const std::string& content) {
        pc.Write("import.csv", content);
        // The request carries only the path; the service reads the list from the file itself, so
        // the file must be written first.
        return client.Request(TRV_CMD_IMPORT_PROFILE_LIST,
                              PayloadWriter{}.Text16(FromUtf8(pc.Path("import.csv"))).Take());
    }

    void Restart() {
        StopService();
        StartService();
        AwaitModem();
    }

    // Changes the card as a hot swap and returns once the service has read the new one. `iccid`
    // may have at most 20 characters, as it is filled up with zeros: "98" becomes "98" and 18
    // zeros. A longer one would make the unsigned subtraction wrap.
    void SwapSim(const std::string& imsi, const std::string& iccid, const std::string& administrativeData) {
        modem.Get<sim::SimCard>()->Remove();
        client.WaitForEvent(TRV_EVENT_SIM_HOTSWAP_STATE, 0);
        client.ForgetEvents();
        // Counted before the new card goes in, so that the wait below cannot be met by the line of
        // an earlier card.
        const size_t read = CountInLog("Saved ICCID");
        {
            const auto card = modem.Get<sim::SimCard>();
            card->imsi = imsi;
            card->files[sim::SimCard::Iccid] = iccid + std::string(20 - iccid.size(), '0');
            card->files[sim::SimCard::Ad] = administrativeData;
            card->Insert();
        }
        WaitForLog("Saved ICCID", read + 1);
        Settle();
    }
};

TEST_F(Profiles, AreChosenByTheSimsHomeNetwork) {
    std::string crowd;
    // With 31 entries for one network, the crowd is one more than the 30 matches that are kept.
    for (int i = 0; i < 31; ++i)
        crowd += Predefined("240,F,1", "Crowd");
    pc.Write("ConnectionProfiles.csv", Predefined("262,F,1;2", "Preferred") +
                                           Predefined("262,F,2;3", "Spare", 0) + Predefined("262,F,7", "One") +
                                           Predefined("262,F,7", "Two") + Predefined("262,F,7", "Three", 0) +
                                           Predefined("310,T,410", "Long MNC", 1, "first.slp") +
                                           Predefined("310,F,41", "Short MNC", 0, "other.slp") +
                                           Predefined("530,F,5", "Borrowed") + crowd);
    StartWithModem();
    EXPECT_EQ(Current().name, u"26");

    struct Case {
        std::string imsi, iccid;
        std::u16string name;
    };
    // IMSI 26202 fits both Preferred (1;2) and Spare (2;3), and the one with `autoLoad` 1 wins.
    // 26203 fits only Spare, which is then taken in spite of its 0. The crowd of 24001 gives no
    // choice, so the name is the error code 26. The last case repeats the second IMSI, and its
    // ICCID alone leads to the entry for 530,5.
    for (const auto& [imsi, iccid, name] : {Case{"262021234567890", "98", u"Preferred"},
                                            {"262031234567890", "98", u"Spare"},
                                            {"240011234567890", "98", u"26"},
                                            {"262031234567890", "984650", u"Borrowed"}}) {
        SwapSim(imsi, iccid, "00000002");
        EXPECT_EQ(Current().name, name) << imsi;
    }
    EXPECT_THAT(Log(), HasSubstr("Maximum number of auto connection profile matches"));

    // Each asking sends the candidates again, and no search adds to those of the last.
    SwapSim("262071234567890", "98", "00000002");
    client.Request(TRV_CMD_SET_CURRENT_PROFILE, Words(0));
    client.ForgetEvents();
    EXPECT_EQ(Current().name, u"26");
    // The two are One and Two. Three fits the network as well, but its `autoLoad` of 0 keeps it
    // out while others have 1.
    EXPECT_EQ(client.WaitForEvent(TRV_EVENT_PROFILE_STATUS, MULTIPLE_AUTO_PROFILE_MATCHES_FOUND).Word(1), 2);
    EXPECT_EQ(client.Request(TRV_CMD_CONNECT_NDIS).ErrorCode, TRV_NO_VALID_DATA);

    // The SIM's word on the length of its MNC counts before the list's.
    SwapSim("310410123456789", "98", "00000003");
    EXPECT_EQ(Current().name, u"Long MNC");
    EXPECT_THAT(Log(), HasSubstr("Mismatch => Using MNC length from SIM (3)"));
    const Received supl = client.WaitForEvent(TRV_EVENT_SUPL_SETTINGS_UPDATE, AUTO_PROFILE_SET);
    // The address follows three words of four bytes each.
    EXPECT_EQ(PayloadReader{ByteView{supl.payload}.subspan(12)}.Text(), "first.slp");
}

TEST_F(Profiles, ANetworkWithTooManyToChooseFromLeavesNoCandidatesOfTheLastSim) {
    std::string crowd;
    for (int i = 0; i < 31; ++i)
        crowd += Predefined("240,F,1", "Crowd");
    pc.Write("ConnectionProfiles.csv", Predefined("262,F,7", "One") + Predefined("262,F,7", "Two") + crowd);
    modem.Get<sim::SimCard>()->imsi = "262071234567890";
    StartWithModem();
    client.ForgetEvents();
    Current();
    EXPECT_EQ(client.WaitForEvent(TRV_EVENT_PROFILE_STATUS, MULTIPLE_AUTO_PROFILE_MATCHES_FOUND).Word(1), 2);

    // The SIM's toolkit gives it the IMSI of the crowded network.
    modem.Get<sim::SimCard>()->imsi = "240011234567890";
    modem.Send("\r\n*ESTKRSH: 1\r\n\r\n3F007F206F07\r\n");
    WaitForLog("Maximum number of auto connection profile matches");
    Settle();
    client.ForgetEvents();
    Current();
    // Of the 31 matches 30 are kept. Had One and Two of the former IMSI stayed, they would have
    // been counted too.
    EXPECT_EQ(client.WaitForEvent(TRV_EVENT_PROFILE_STATUS, MULTIPLE_AUTO_PROFILE_MATCHES_FOUND).Word(1), 30);
}

TEST_F(Profiles, WithoutAnOperatorListTheStatusStaysAsItWas) {
    pc.Write("ConnectionProfiles.csv", "");
    StartWithModem();
    // Once the choice has been given up, nothing has said that it was made.
    WaitForLog("Could not open ProfileList");
    std::vector<uint32_t> ids;
    for (const Received& event : client.TakeEvents())
        ids.push_back(event.CmdId);
    // The SIM lock event shows that events did reach the client, so the absence checked next is
    // not just that of an empty list.
    EXPECT_THAT(ids, Contains(TRV_EVENT_SIMLOCK));
    EXPECT_THAT(ids, Not(Contains(TRV_EVENT_PROFILE_STATUS)));
}

TEST_F(Profiles, AtFullWidthSurviveARestartAndOnlyTheServiceCanReadThem) {
    // Each text has the greatest length that is accepted: 49 characters for the name and 39 for
    // the others. The password is 7 + 32 = 39 long, and its spaces at both ends must survive
    // saving and loading.
    Profile wide{.name = std::u16string(49, u'\xE5'),
                 .apn = std::string(39, 'a'),
                 .userName = std::u16string(39, u'u'),
                 .password = u" secret" + std::u16string(32, u' '),
                 .dns1 = std::u16string(39, u'1'),
                 .dns2 = std::u16string(39, u'2'),
                 .staticIp = std::u16string(39, u'3'),
                 .protocols = "001110"};
    StartWithModem();
    wide.id = Choose(wide);
    EXPECT_EQ(Update({.name = u"Second"}).Word(), 2);
    // The newest profile comes first in the file, and the letter U+00E5 is stored as the single
    // byte E5.
    EXPECT_THAT(pc.Read(kCustomFile), testing::StartsWith("2,Second,internet,,,,,,\r\n1,\xE5"));
    struct stat status {};
    ASSERT_EQ(stat(pc.Path(kCustomFile).c_str(), &status), 0);
    // Masks the permission bits of group and others, which must all be off because the file holds
    // passwords.
    EXPECT_EQ(status.st_mode & 077, 0u);

    Restart();
    EXPECT_THAT(List(), ElementsAre(wide, Field(&Profile::id, 2), Field(&Profile::name, u"Home")));
    wide.protocols.clear();
    EXPECT_EQ(Current(), wide);
    EXPECT_EQ(List(TRV_CMD_GET_PROFILE_LIST_EX).back(),
              (Profile{.name = u"Home/Long name", .apn = "apn/second", .protocols = "00111", .id = 0}));
    EXPECT_THAT(Log(), Not(HasSubstr("secret")));
}

TEST_F(Profiles, BadRequestsAndFailedSavesChangeNothing) {
    StartWithModem();
    Update({});
    // An APN of 40 is one character too long. A comma or a line break would split the saved line
    // into other columns or lines. U+0141 does not fit in one byte, and cutting it to its low byte
    // 41 would turn it into "A".
    const std::pair<Profile, ErrorCode> cases[] = {
        {{.id = 0}, TRV_INVALID_PARAMETER},
        {{.id = 9999}, TRV_NO_SUCH_CUSTOM_PROFILE},
        {{.id = -2}, TRV_INTERNAL_ERROR},
        {{.apn = std::string(40, 'a')}, TRV_INVALID_PARAMETER},
        {{.name = u"a,b", .id = 1}, TRV_INVALID_PARAMETER},
        {{.password = u"a\r\n7"}, TRV_INVALID_PARAMETER},
        {{.userName = u"\x0141"}, TRV_INVALID_PARAMETER},
    };
    for (const auto& [profile, error] : cases)
        EXPECT_EQ(Update(profile).ErrorCode, error) << AsText(profile.UpdateRequest());
    EXPECT_EQ(client.Request(TRV_CMD_UPDATE_PROFILE, Words(-1, 0, 0)).ErrorCode, TRV_INVALID_PARAMETER);
    // An unknown id is an invalid parameter when deleting, whereas choosing it below reports that
    // there is no such profile.
    for (const Bytes& payload : {Words(0), Words(7), Words(1, 1)})
        EXPECT_EQ(client.Request(TRV_CMD_DELETE_PROFILE, payload).ErrorCode, TRV_INVALID_PARAMETER);
    EXPECT_EQ(client.Request(TRV_CMD_SET_CURRENT_PROFILE, Words(7)).ErrorCode, TRV_NO_SUCH_CUSTOM_PROFILE);
    EXPECT_EQ(client.Request(TRV_CMD_SET_CURRENT_PROFILE).ErrorCode, TRV_INVALID_PARAMETER);
    EXPECT_EQ(client.Request(TRV_CMD_IMPORT_PROFILE_LIST).ErrorCode, TRV_INVALID_PARAMETER);
    // The second line has four columns instead of eight, which refuses the list with its good
    // first line too. The password in that line must not reach the log.
    EXPECT_EQ(Import("Good,apn,,,,,,\nBad,apn,user,secret\n").ErrorCode, TRV_NO_VALID_DATA);
    EXPECT_THAT(Log(), Not(HasSubstr("secret")));

    // The product folder now points to a place that does not exist, so each save fails. The final
    // list comes from the running service and shows that a failed save also leaves its memory as
    // it was.
    pc.Set("TrelvanePath", pc.Path("gone"));
    EXPECT_EQ(Update({.name = u"New"}).ErrorCode, TRV_INTERNAL_ERROR);
    EXPECT_EQ(Update({.name = u"Renamed", .id = 1}).ErrorCode, TRV_INTERNAL_ERROR);
    EXPECT_EQ(client.Request(TRV_CMD_DELETE_PROFILE, Words(1)).ErrorCode, TRV_INTERNAL_ERROR);
    EXPECT_EQ(Import("Mine,apn,,,,,,").ErrorCode, TRV_INTERNAL_ERROR);
    EXPECT_THAT(Names(), ElementsAre("1 Mine", "0 Home"));
}

// Sends 60 updates without waiting and ends the service in the midst of them. Whatever had been
// answered by then must be on disk.
TEST_F(Profiles, AKillWhileSavingLosesNone) {
    StartWithModem();
    std::vector<uint32_t> requests;
    for (int i = 0; i < 60; ++i)
        requests.push_back(client.Send(TRV_CMD_UPDATE_PROFILE, Profile{}.UpdateRequest()));
    // Twenty answers mean at least twenty saved profiles, and with Home the list has more than 20
    // names.
    client.WaitForResponse(requests[19]);
    service.reset();

    StartService();
    AwaitModem();
    const std::vector<std::string> names = Names();
    ASSERT_GT(names.size(), 20u);
    for (size_t id = 1; id < names.size(); ++id)
        EXPECT_THAT(names, Contains(Format("%d Mine", id)));
    // Home makes the list one longer than the highest id. With 25 saved profiles there are 26
    // names, the ids run from 1 to 25, and the next new one is 26.
    EXPECT_EQ(Update({}).Word(), std::ssize(names));
}

TEST_F(Profiles, TheCurrentOneFollowsItsChangesAndGivesWayWhenItGoes) {
    StartWithModem();
    const int32_t id = Choose({});
    EXPECT_EQ(client.WaitForEvent(TRV_EVENT_PROFILE_STATUS, MANUAL_PROFILE_SET).Word(2), id);
    // Changing a profile answers 0, whereas adding one answers with the new id.
    EXPECT_EQ(Update({.apn = "changed", .id = id}).payload, Words(0));
    EXPECT_EQ(Current().apn, "changed");

    EXPECT_EQ(client.Request(TRV_CMD_DELETE_PROFILE, Words(id)).ErrorCode, TRV_NO_ERRORS);
    client.WaitForEvent(TRV_EVENT_PROFILE_STATUS, AUTO_PROFILE_SET);
    // Its id is used again, but the choice is not inherited.
    EXPECT_EQ(Update({}).Word(), id);
    // The restart loads the stored choice again, which shows that the deletion cleared it there
    // too.
    Restart();
    EXPECT_EQ(Current().name, u"Home");

    client.Request(TRV_CMD_SET_CURRENT_PROFILE, Words(id));
    // The import replaces the user's own Mine by an imported one with another id, so the chosen id
    // is gone and the automatic choice returns.
    Import("Mine,imported,,,,,,");
    EXPECT_EQ(Current().name, u"Home");
}

TEST_F(Profiles, ImportedOnesAreMergedByNameAndGoWithTheProduct) {
    pc.Write(kCustomFile, "30000,Last,apn,,,,,,\r\n1,Mine,apn,,,,,,\r\n30005,Old,apn,,,,,,\r\n");
    StartWithModem();
    // A profile that the user adds takes a low free id, here 2, although 30005 is in use.
    EXPECT_EQ(Update({.name = u"Added"}).Word(), 2);
    client.Request(TRV_CMD_SET_CURRENT_PROFILE, Words(30005));

    const Received answer =
        Import("Home,a,,,,,,\nMine,b,,,,,,\nOld, c, user, pw, 10.0.0.9, 1.1.1.1, 2.2.2.2, PAP\nNew,d,,,,,,");
    // Two texts come back: the names that are predefined, which are not imported, and those that
    // replaced a profile of the user. Old was an import already, so it is in neither.
    EXPECT_EQ(AsText(answer.payload), "Home\0Mine\0"s);
    // The ids come out as when the lines are taken from the last to the first: New gets 30006 and
    // then Mine 30007. Old keeps 30005 and its place, and so it stays the current one.
    EXPECT_THAT(Names(),
                ElementsAre("30007 Mine", "30006 New", "2 Added", "30005 Old", "30000 Last", "0 Home"));
    EXPECT_EQ(Current(),
              (Profile{u"Old", "c", u"user", u"pw", u"1.1.1.1", u"2.2.2.2", u"10.0.0.9", "", 30005}));

    // A value that is there but cannot be read is no uninstallation.
    pc.Set("InstalledTRVVersion", 7);
    Restart();
    EXPECT_THAT(Names(), Contains("30006 New"));

    client.ForgetEvents();
    os::DeleteRegistryValue(os::kProductKey, "InstalledTRVVersion");
    client.WaitForEvent(TRV_EVENT_PROFILE_STATUS, AUTO_PROFILE_SET);
    // Ids above 30000 were imported and go. The profile with exactly 30000 stays, as does the
    // user's 2.
    EXPECT_EQ(pc.Read(kCustomFile), "30000,Last,apn,,,,,,\r\n2,Added,internet,,,,,,\r\n");

    // The version value is still missing, so what is imported now goes at the next start.
    Import("New,d,,,,,,");
    Restart();
    WaitForLog("Delete imported profile (name: New, id: 30001)");
    EXPECT_THAT(Names(), Not(Contains("30001 New")));
}

TEST_F(Profiles, AnImportThatNamesAProfileTwiceKeepsItsFirstLineAndFillsFreeIdsOnceTheTopIsTaken) {
    // The highest imported id is in use, so new ones fill the gaps from the bottom.
    pc.Write(kCustomFile, "268435454,Top,apn,,,,,,\r\n30002,Low,apn,,,,,,\r\n7,Twice,mine,,,,,,\r\n");
    StartWithModem();
    // From the last line up, Twice takes 30001, New skips the used 30002 and takes 30003, and the
    // first line then overwrites the values of 30001. The user's own 7 is gone.
    const Received answer = Import("Twice,first,,,,,,\nNew,n,,,,,,\nTwice,second,,,,,,\nLow,low,,,,,,");
    EXPECT_EQ(AsText(answer.payload), "\0Twice\0"s);
    EXPECT_EQ(pc.Read(kCustomFile),
              "30003,New,n,,,,,00111,\r\n30001,Twice,first,,,,,00111,\r\n"
              "30002,Low,low,,,,,00111,\r\n268435454,Top,apn,,,,,,\r\n");
}

TEST_F(Profiles, ImportsFillUpToTheCapAndOneThatWouldPassItIsRefusedWhole) {
    constexpr int kCap = 30000;
    const auto line = [](int number, const char* apn = "internet.example.net") {
        return Format("Profile %05d,%s,,,,,,\n", number, apn);
    };
    StartWithModem();
    Update({});

    // A list file of the largest size, in lines of a usual length, is one import and fits.
    std::string whole;
    int count = 0;
    // A line has 41 bytes, so 25575 lines make 1048575 bytes, one below the limit of 1048576. The
    // other 4425 go into the second import.
    while (whole.size() + line(count).size() <= size_t{1} << 20)
        whole += line(count++);
    EXPECT_EQ(Import(whole).ErrorCode, TRV_NO_ERRORS);
    std::string rest;
    for (; count < kCap; ++count)
        rest += line(count);
    EXPECT_EQ(Import(rest).ErrorCode, TRV_NO_ERRORS);
    const std::string full = pc.Read(kCustomFile);
    // The one line more is the user's own Mine, which does not count towards the cap.
    EXPECT_EQ(std::ranges::count(full, '\n'), kCap + 1);

    // One new name too many is refused, and so is the change that the same list makes to a profile that is
    // there.
    EXPECT_EQ(Import(line(0, "changed") + line(kCap)).ErrorCode, TRV_NO_VALID_DATA);
    EXPECT_EQ(pc.Read(kCustomFile), full);
    EXPECT_THAT(Log(), HasSubstr(Format("past the limit of %d", kCap)));

    // At the cap the ones that are there can still change, and the list saved is the one kept before.
    EXPECT_EQ(Import(line(1, "changed")).ErrorCode, TRV_NO_ERRORS);
    const std::string saved = pc.Read(kCustomFile);
    EXPECT_EQ(std::ranges::count(saved, '\n'), kCap + 1);
    EXPECT_THAT(saved, HasSubstr(",Profile 00001,changed,"));
    EXPECT_THAT(saved, HasSubstr(",Profile 00000,internet.example.net,"));
    EXPECT_THAT(saved, Not(HasSubstr(Format("Profile %05d", kCap))));
    EXPECT_THAT(saved, HasSubstr("1,Mine,"));
}

TEST_F(Profiles, AListThatIsPastTheCapAlreadyTakesChangesButNoNewNames) {
    // An earlier version kept imports without a limit.
    constexpr int kPast = 30002;
    std::string stored;
    for (int number = kPast - 1; number >= 0; --number)
        stored += Format("%d,Profile %05d,apn,,,,,,\r\n", 30000 + number, number);
    pc.Write(kCustomFile, stored);
    StartWithModem();

    EXPECT_EQ(Import("Profile 00007,changed,,,,,,\n").ErrorCode, TRV_NO_ERRORS);
    const std::string changed = pc.Read(kCustomFile);
    EXPECT_THAT(changed, HasSubstr(",Profile 00007,changed,"));
    // Profile 00007 was imported before, so it is changed in place and the count stays at 30002.
    EXPECT_EQ(std::ranges::count(changed, '\n'), kPast);
    EXPECT_EQ(Import("Profile 00008,changed,,,,,,\nNew,apn,,,,,,\n").ErrorCode, TRV_NO_VALID_DATA);
    EXPECT_EQ(pc.Read(kCustomFile), changed);
}

TEST_F(Profiles, AListTooLongForAPacketKeepsTheUsersAndTheHomeCountrys) {
    // The list is the file reversed, so these two are at its end.
    pc.Write("ConnectionProfiles.csv", Predefined("1,F,9", "Neighbour") + Predefined("999,F,1", "Far away") +
                                           Shipped("ConnectionProfiles.csv"));
    StartWithModem();
    Update({});
    const std::vector<std::string> names = Names();
    EXPECT_GT(names.size(), 300u);
    EXPECT_EQ(names.front(), "1 Mine");
    EXPECT_EQ(names.back(), "0 Neighbour");
    EXPECT_THAT(names, Not(Contains("0 Far away")));
    EXPECT_EQ(List(TRV_CMD_GET_PROFILE_LIST_EX).back().name, u"Neighbour/Long name");
}

TEST_F(Profiles, SuplSettingsOfOlderVersionsAreErasedOnlyOnceTheyAreSaved) {
    const std::string special = "268435455,Supl,supl.apn,user,pw,,,00010,\r\n";
    pc.Write(kCustomFile, special);
    pc.Set("SuplSlpAddress", "slp.example");
    // A folder where the new file should go makes saving it fail, so the old data must stay where
    // it is.
    os::CreateFolders(pc.Path("CustomSuplProfiles.csv"));
    StartWithModem();
    EXPECT_EQ(pc.Read(kCustomFile), special);
    // The special entry is kept in the file but is not shown as a profile.
    EXPECT_THAT(Names(), ElementsAre("0 Home"));

    rmdir(pc.Path("CustomSuplProfiles.csv").c_str());
    Restart();
    // The new line joins the address from the registry with the account from the old profile line.
    // Only now are both sources cleared.
    EXPECT_EQ(pc.Read("CustomSuplProfiles.csv"), "1,,slp.example,supl.apn,user,pw,00010,IPV4\r\n");
    EXPECT_THAT(pc.Read(kCustomFile), IsEmpty());
    EXPECT_THAT(pc.Read("registry.toml"), Not(HasSubstr("slp.example")));
    EXPECT_THAT(Log(), HasSubstr("Custom supl profile found with id 1"));
}

TEST_F(Profiles, TheModulesOwnAccountIsDeletedAtStartUnlessItIsWanted) {
    // Runs the service once from start to stop and returns how often the delete command was sent.
    // Whatever is set on the modem between two calls takes effect at the next start.
    const auto deletesAtStart = [this] {
        modem.ClearCommands();
        StartService();
        AwaitModem();
        StopService();
        return modem.Count("AT*EIAD=1,1");
    };
    modem.Plug();
    EXPECT_EQ(deletesAtStart(), 1u);

    // As long as the query fails, the state is unknown and nothing may be deleted; three failures
    // cover repeated queries.
    for (int i = 0; i < 3; ++i)
        modem.FailNext("*ENAP?");
    EXPECT_EQ(deletesAtStart(), 0u);
    modem.AnswerNext("*ENAP?", sim::Answer("*ENAP: 1"));
    EXPECT_EQ(deletesAtStart(), 0u);
    modem.Get<sim::SimCard>()->files[sim::SimCard::Iccid] = "981630214365870921F3";
    EXPECT_EQ(deletesAtStart(), 0u);
}

}  // namespace
}  // namespace trv::test
