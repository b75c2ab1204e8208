// Phonebook, bands, wake, certificates and the refresh of the SIM.

#include "platform/registry.h"
#include "sim/bands.h"
#include "sim/certificates.h"
#include "sim/phonebook.h"
#include "sim/sim_card.h"
#include "sim/wake.h"
#include "tests/SDK/support/journal.h"
#include "tests/rig/service_test.h"

namespace trv::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Starts the service in the constructor, so that a test body begins with the modem up. Tests that
// must prepare the SIM or the PC's files before the start derive from ServiceTest instead, as
// SimRefresh does.
struct WithModem : ServiceTest {
    WithModem() {
        StartWithModem();
        AwaitClientLibrary();
    }
};

using Phonebook = WithModem;

// The form that a write request has and that each entry of a read answer has after the count.
Bytes Entry(int32_t index, std::u16string_view number, std::u16string_view name) {
    return PayloadWriter{}.I32(index).Text16(number).Text16(name).Take();
}

TEST_F(Phonebook, KeepsNamesInAnyScriptAndRestoresTheCharacterSet) {
    const auto book = Own(IMbnPhonebookGetNewEx_1());
    const auto list = [&] { return ShowList<IMbnPhonebook>(*book, &IMbnPhonebook::ReadAllEntries); };
    EXPECT_EQ(book->WriteEntry(5, u"+4670123", u"Åsa \"山田\", €"), MBN_OK);
    // Index -1 leaves the place to the service: the entry lands at 1, although 5 was written
    // before it.
    EXPECT_EQ(book->WriteEntry(-1, u"112", u""), MBN_OK);
    EXPECT_TRUE(
        (modem.Get<sim::Phonebook>()->entries[5] == sim::Phonebook::Entry{u"+4670123", u"Åsa \"山田\", €"}));
    EXPECT_EQ(list(), "2: 1 '112' ''; 5 '+4670123' 'Åsa \"山田\", €'");
    EXPECT_EQ(client.Request(TRV_CMD_PHONEBOOK_GET_INFO).payload, Words(250, 2, 40, 18, 20, 16, 60));

    EXPECT_EQ(book->DeleteEntry(5), MBN_OK);
    EXPECT_EQ(list(), "1: 1 '112' ''");
    EXPECT_EQ(book->DeleteEntry(1), MBN_OK);
    // With the last entry gone, the module's "not found" is passed on; the answer is not an empty
    // list.
    EXPECT_EQ(client.Request(TRV_CMD_PHONEBOOK_READ).ErrorCode, CmeError(22));

    // The SIM refuses it, but it has been sent with 94 characters.
    EXPECT_NE(book->WriteEntry(2, u"", std::u16string(100, u'\x1111').c_str()), MBN_OK);
    // Each UTF-16 unit goes out as four hex digits, so 94 times U+1111 is 376 digits of 1.
    EXPECT_EQ(modem.Count("AT+CPBW=2,\"\",,\"" + std::string(4 * 94, '1') + "\""), 1u);
    // Asked of the modem itself, since a refused write must put the character set back too.
    EXPECT_EQ(
        client.Request(TRV_CMD_SEND_AT_COMMAND, PayloadWriter{}.U32(0).Text("AT+CSCS?\r\n").Take()).Text(),
        "+CSCS: \"IRA\"");
}

TEST_F(Phonebook, ChangesNothingWhenAStepFailsOrTheRequestIsBad) {
    const Bytes entry = Entry(1, u"1", u"a");
    // The modem gives `reply` to the next command that contains `command`. An empty `command`
    // leaves the modem alone, for requests that are bad in themselves.
    struct Case {
        uint32_t id;
        Bytes payload;
        std::string command;
        sim::Reply reply;
        ErrorCode result = TRV_INTERNAL_ERROR;
    };
    // Refused set-up commands end as an internal error, a CME error to a query keeps its number,
    // and an answer that cannot be used is an AT error. The last three payloads are an entry short
    // of two bytes, a name of 121 characters and an index of three bytes.
    for (const Case& c :
         {Case{TRV_CMD_PHONEBOOK_WRITE, entry, "+CPBS=", sim::Error()},
          {TRV_CMD_PHONEBOOK_DELETE, Words(1), "+CPBS=", sim::Error()},
          {TRV_CMD_PHONEBOOK_WRITE, entry, "UCS2", sim::Error()},
          {TRV_CMD_PHONEBOOK_READ, {}, "UCS2", sim::Error()},
          {TRV_CMD_PHONEBOOK_WRITE, entry, "+CPBS?", sim::CmeError(11), CmeError(11)},
          {TRV_CMD_PHONEBOOK_WRITE, entry, "+CPBS?", sim::Answer("+CPBS: \"SM\",1"), TRV_AT_ERROR},
          {TRV_CMD_PHONEBOOK_WRITE, entry, "+CPBR=?", sim::Answer("+CPBR: (1-9),40,18"), TRV_AT_ERROR},
          {TRV_CMD_PHONEBOOK_WRITE, {entry.begin(), entry.end() - 2}},
          {TRV_CMD_PHONEBOOK_WRITE, Entry(1, u"1", std::u16string(121, u'a'))},
          {TRV_CMD_PHONEBOOK_DELETE, {1, 0, 0}}}) {
        if (!c.command.empty())
            modem.AnswerNext(c.command, c.reply);
        EXPECT_EQ(client.Request(c.id, c.payload).ErrorCode, c.result) << c.id << c.command;
    }
    // Counted once for all cases: +CPBW both writes and deletes, so neither a change nor a read of
    // the entries was sent.
    EXPECT_EQ(modem.Count("+CPBW") + modem.Count("+CPBR=1"), 0u);
}

TEST_F(Phonebook, ADamagedEntryDoesNotShiftTheOthers) {
    // The first number is 0031 0000 0032, which ends at its zero unit as "1", and the first name
    // lacks its closing quote and is left empty. Entry 2 must still come out whole, as "3" and
    // "B".
    modem.AnswerNext("+CPBR=1", {{R"(+CPBR: 1,"003100000032",129,"0041)", R"(+CPBR: 2,"0033",129,"0042")"}});
    EXPECT_EQ(client.Request(TRV_CMD_PHONEBOOK_READ).payload,
              PayloadWriter{}.U32(2).Raw(Entry(1, u"1", u"")).Raw(Entry(2, u"3", u"B")).Take());
}

using Bands = WithModem;

TEST_F(Bands, AreSetAsAWholeAndListedWithTheirFlags) {
    // A count, then pairs of band and flag. The masks 18 and 64 below have three bits set, for
    // bands 8, 33 and 36, which the later listing shows as on; 7, and 2 with the flag 2, add
    // nothing.
    EXPECT_EQ(client.Request(TRV_CMD_SET_FREQUENCY_BANDS, Words(5, 8, 1, 33, 1, 36, 1, 7, 1, 2, 2)).ErrorCode,
              0u);
    // No count at all, a count of two with a pair and a half, and a count that would wrap a 32-bit
    // size when multiplied by the eight bytes of a pair.
    for (const Bytes& cut : {Bytes{}, Words(2, 1, 1, 32), Words(0xFFFFFFFF, 1, 1)})
        EXPECT_EQ(client.Request(TRV_CMD_SET_FREQUENCY_BANDS, cut).ErrorCode, TRV_INVALID_PARAMETER);
    // This is the whole list of commands, so the cut requests sent nothing.
    EXPECT_THAT(modem.Commands(), ElementsAre("AT*E2BAND=18,64"));
    EXPECT_EQ(client.Request(TRV_CMD_SET_FREQUENCY_BANDS, Words(1, 9, 1)).ErrorCode, CmeError(4));

    modem.Get<sim::Bands>()->wcdmaFitted = 0x141;
    EXPECT_EQ(client.Request(TRV_CMD_GET_FREQUENCY_BANDS).payload,
              Words(6, 1, 0, 8, 1, 32, 0, 33, 1, 35, 0, 36, 1));
    modem.AnswerNext("E2BAND?", sim::Answer("*E2BAND: 3,1,65"));
    const Received broken = client.Request(TRV_CMD_GET_FREQUENCY_BANDS);
    EXPECT_EQ(broken.ErrorCode, TRV_AT_ERROR);
    // The payload still holds a count of zero, so a client that reads it finds an empty list.
    EXPECT_EQ(broken.payload, Words(0));
}

struct Wake : WithModem {
    static constexpr os::RegistryPath kKey{"Software\\Velmark\\Nbx\\", os::RegistryView::Bits64};
    // Asks the simulated module, not the service's stored settings, because the two may differ
    // after a failure.
    bool IsArmed() { return modem.Get<sim::WakeUp>()->WakesOn("*EECWMF"); }
    ErrorCode Set(Bytes payload) {
        return client.Request(TRV_CMD_SET_WAKE_CONFIG, std::move(payload)).ErrorCode;
    }
    // Plugging in a modem that is already there makes it go and come back. The absent state is
    // awaited first, or the test could run on with the state from before.
    void Replug() {
        modem.Plug();
        client.WaitForEvent(TRV_EVENT_MODULE_STATE, MODULE_STATE_ABSENT);
        AwaitModem();
    }
};

TEST_F(Wake, IsStoredOnlyWhenTheModuleTookItAndIsGivenToItAgainAfterARestart) {
    os::DeleteRegistryValue(kKey, "WakeMethod");
    EXPECT_EQ(client.Request(TRV_CMD_GET_WAKE_CONFIG).ErrorCode, TRV_INTERNAL_ERROR);
    // While WakeMethod is missing, a request of one word fails as the read does; one of two words
    // goes through.
    EXPECT_EQ(Set(Words(1)), TRV_INTERNAL_ERROR);
    EXPECT_EQ(Set(Words(1, 2)), TRV_NO_ERRORS);
    EXPECT_TRUE(IsArmed());

    modem.FailNext("EEWAKECONFIG=2");
    EXPECT_EQ(Set(Words(0, 0)), TRV_AT_ERROR);
    EXPECT_FALSE(IsArmed()) << "the commands after the failed one are still sent";
    // The module is now disarmed while the stored pair is still 1, 2. The stored pair is what
    // counts when the module returns, so it is armed again after Replug.
    EXPECT_EQ(client.Request(TRV_CMD_GET_WAKE_CONFIG).payload, Words(1, 2));
    Replug();
    EXPECT_TRUE(IsArmed());

    EXPECT_EQ(Set(Words(1, 1)), TRV_NO_ERRORS);
    // Being switched on is not enough to arm this report: 1, 2 does it and 1, 1 does not.
    EXPECT_FALSE(IsArmed());
    EXPECT_EQ(client.Request(TRV_CMD_GET_WAKE_CONFIG).payload, Words(1, 1));

    // The stand-in PC cannot write its registry while this name is taken.
    pc.Write("registry.toml.tmp/in the way", "");
    // Success here would promise a setting that could not be given to the module again after a
    // restart.
    EXPECT_EQ(Set(Words(1, 2)), TRV_INTERNAL_ERROR);
}

TEST_F(Wake, NeedsBothThePinAndTheModule) {
    os::DeleteRegistryValue(kKey, "WakeEnableWakePin");
    EXPECT_EQ(Set(Words(1, 2)), TRV_NOT_SUPPORTED);
    os::WriteRegistry(kKey, "WakeEnableWakePin", 1u);
    modem.Get<sim::WakeUp>()->supported = false;
    Replug();
    EXPECT_EQ(Set(Words(1, 2)), TRV_NOT_SUPPORTED);
    const Received config = client.Request(TRV_CMD_GET_WAKE_CONFIG);
    EXPECT_EQ(config.ErrorCode, TRV_NOT_SUPPORTED);
    EXPECT_EQ(config.payload, Words(0, 0));
    EXPECT_EQ(modem.Count("EEWAKESET"), 0u);
}

struct Certificate : WithModem {
    // The path fills the payload as plain bytes, with no length or UTF-16 form; the service opens
    // the file itself.
    ErrorCode Install(const std::string& path) {
        return client.Request(TRV_CMD_INSTALL_CERTIFICATE, ToBytes(AsBytes(path))).ErrorCode;
    }
};

TEST_F(Certificate, IsInstalledWithoutItsContentReachingTheLog) {
    std::vector<std::string> files{"\x01\xAB\xFF secret", ""};
    // The cast wraps, so each byte value comes eight times, among them line ends, quotes and
    // Ctrl-Z, which mean something on an AT port.
    for (int i = 0; i < 2048; ++i)
        files[1] += static_cast<char>(i);
    for (const std::string& content : files) {
        pc.Write("server.der", content);
        EXPECT_EQ(Install(pc.Path("server.der")), TRV_NO_ERRORS);
    }
    EXPECT_EQ(modem.Get<sim::Certificates>()->installed, files);
    // The log is searched for the hex form as well: 01ABFF begins the first file and 0A0B0C0D is a
    // run in the second.
    EXPECT_EQ(CountInLog("01ABFF") + CountInLog("secret") + CountInLog("0A0B0C0D"), 0u);
    EXPECT_EQ(client.Request(TRV_CMD_GET_MODEL).Text(), "K9000");
}

TEST_F(Certificate, NoFailureReadsAsSuccess) {
    pc.Write("large", std::string(65537, 'a'));
    pc.Write("good", "a");
    // The last path is the good file with a second slash in front. The same file is sent to the
    // module below, so it is the form of the path that is refused here.
    for (const std::string& path : {std::string{}, pc.Path("missing"), pc.Path("large"), pc.Folder(),
                                    pc.Path("control"), "/" + pc.Path("good")})
        EXPECT_EQ(Install(path), TRV_INTERNAL_ERROR) << path;
    EXPECT_THAT(modem.Commands(), ElementsAre());

    // A CME error of 0 would read as success, so it becomes 14, as a plain ERROR does; 20 is
    // passed on.
    for (const auto& [line, result] :
         {std::pair{"ERROR", 14u}, {"+CME ERROR: 20", 20}, {"+CME ERROR: 0", 14}}) {
        modem.FailNext("INSTALLCERT", line);
        EXPECT_EQ(Install(pc.Path("good")), result) << line;
    }
    modem.UnplugAtNext("INSTALLCERT");
    EXPECT_EQ(Install(pc.Path("good")), TRV_INTERNAL_ERROR);
}

TEST_F(Certificate, TheUserIsAskedAboutAnUnknownOne) {
    modem.Report("*E2CERTUN: 1,8");
    modem.Get<sim::Certificates>()->MeetUnknown(7, 3);
    EXPECT_EQ(client.WaitForEvent(TRV_EVENT_GPS_CERTIFICATE_UNKNOWN).payload, Words(7, 3));
    EXPECT_EQ(Own(IMbnGpsGetNewEx_1())->SendGpsCertificateUnknownResponse(7, 1), MBN_OK);
    // The 7 from the event ties the user's answer to the certificate that the module asked about.
    EXPECT_TRUE(modem.Get<sim::Certificates>()->verdicts.at(7));
}

struct SimRefresh : ServiceTest {
    auto Card() { return modem.Get<sim::SimCard>(); }
    // `files` is a path of SIM file numbers in hex: it ends in 6F07 for the IMSI or in 6F7E for
    // the location information. The line first reaches clients as an unknown report, then the
    // refresh event follows without a payload.
    void Refresh(const std::string& files) {
        modem.Send("\r\n*ESTKRSH: 1\r\n\r\n" + files + "\r\n");
        client.WaitForEvent(TRV_EVENT_CUSTOM_UNSOLICITED, [&](const Received& e) { return e.Text() == files; });
        EXPECT_TRUE(client.WaitForEvent(TRV_EVENT_SAT_REFRESH).payload.empty());
    }
};

TEST_F(SimRefresh, HasTheSimReadAgain) {
    StartWithModem();
    EXPECT_THAT(client.Request(TRV_CMD_GET_OWN_NUMBER).Text(), HasSubstr("15550100"));
    Card()->imsi = "001019999999999";
    Card()->ownNumber = "+15550177";
    Refresh("3F007F206F07");
    EXPECT_EQ(client.Request(TRV_CMD_GET_IMSI).Text(), "001019999999999");
    EXPECT_THAT(client.Request(TRV_CMD_GET_OWN_NUMBER).Text(), HasSubstr("15550177"));

    // Only the first kind of refresh is followed by a list of files.
    modem.FailNext("+CIMI");
    modem.Send("\r\n*ESTKRSH: 0\r\n\r\n3F007F206F7E\r\n");
    client.WaitForEvent(TRV_EVENT_SAT_REFRESH);
    Settle();
    // The failed IMSI query must not cost the service the IMSI that it already had.
    EXPECT_EQ(client.Request(TRV_CMD_GET_IMSI).Text(), "001019999999999");
    // 28542 is 6F7E in decimal, as +CRSM takes it: the line after a refresh of kind 0 starts no
    // look at the location.
    EXPECT_EQ(modem.Count("28542") + modem.Count("E2RESET"), 0u);
}

TEST_F(SimRefresh, OneOperatorsNewImsiNeedsAReset) {
    Card()->imsi = "722700123456789";
    // The length of the MNC is taken from the operator's profile.
    pc.Write("ConnectionProfiles.csv", "722,F,70,Net,internet,,,,1,,,,,,,,,IPV4\r\n");
    StartWithModem();
    // The same list brought no reset for the other operator's SIM in HasTheSimReadAgain.
    Refresh("3F007F206F07");
    WaitForCommand("E2RESET");
}

TEST_F(SimRefresh, ItsListOfFilesMayFollowAMessage) {
    Card()->imsi = "722700123456789";
    pc.Write("ConnectionProfiles.csv", "722,F,70,Net,internet,,,,1,,,,,,,,,IPV4\r\n");
    StartWithModem();
    // The message's own line, 0A0B, is hex too and must not be taken for the list of files.
    modem.Send("\r\n*ESTKRSH: 1\r\n\r\n+CMT: ,2\r\n\r\n0A0B\r\n\r\n3F007F206F07\r\n");
    WaitForCommand("E2RESET");
}

TEST_F(SimRefresh, RepairsALocationThatIsUpToDateInNoNetwork) {
    StartWithModem();
    // Each lacks one ground for a repair: the first ends in status 01, not up to date; the second
    // names a network, 00F110, where the others have FFFFFF; the third is only eight bytes long.
    for (const char* sound : {"12345678FFFFFF0000FF01", "1234567800F1100000FF00", "12345678FFFFFF00"}) {
        Card()->files[sim::SimCard::Loci] = sound;
        Refresh("3F007F206F7E");
        Settle();
    }
    EXPECT_EQ(modem.Count("+CRSM=214"), 0u);

    Card()->files[sim::SimCard::Loci] = "12345678FFFFFF0000FF00";
    // 214 is the command that updates a SIM file. When it fails there must be no reset, and the
    // next refresh tries again.
    modem.FailNext("+CRSM=214");
    Refresh("3F007F206F7E");
    Settle();
    EXPECT_EQ(modem.Count("E2RESET"), 0u);
    Refresh("3F007F206F7E");
    WaitForCommand("E2RESET");
    EXPECT_EQ(Card()->files[sim::SimCard::Loci], "FFFFFFFF00F11000A1FF01");
}

TEST_F(SimRefresh, WritesNoLocationThatWasNotReadWhole) {
    Card()->files[sim::SimCard::Loci] = "FFFFFFFF00F110";
    StartWithModem();
    // RepairsALocationThatIsUpToDateInNoNetwork sees these very 11 bytes repaired, so what holds
    // the write back here is the seven bytes found at the start.
    Card()->files[sim::SimCard::Loci] = "12345678FFFFFF0000FF00";
    Refresh("3F007F206F7E");
    // Without this wait the count could be taken before the service has decided, and would be zero
    // in any case.
    WaitForLog("Command CCmdLociChange completed");
    EXPECT_EQ(modem.Count("+CRSM=214"), 0u);
}

}  // namespace
}  // namespace trv::test
