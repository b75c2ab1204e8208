/*
 * Drives the service's message requests from a client and checks three sides: the answers and
 * events that the client gets, the AT commands that reach the simulated modem, and the state of
 * its two message storages. Free functions build the PDUs and payloads, and SmsTest adds the steps
 * that the tests share. Messages get in by Store, which fills a storage silently, or by Arrive,
 * which waits until the service has read the message. Marks and commands are looked at through
 * Places and TakeCommands, which let the service settle first.
 */
#include "sim/sms.h"

#include "platform/format.h"
#include "platform/text.h"
#include "tests/rig/service_test.h"

namespace trv::test {
namespace {

using sim::Sms;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

// An index word has its flags in the top byte and the place, counted from 1, in the low 24 bits:
// kSim | kPart | 4 is 0x81000004, a part of a long message at place 4 of the SIM.
constexpr uint32_t kSim = 0x80000000, kPhone = 0x40000000, kPart = 0x01000000;
constexpr uint32_t kAnyStatus = 4;
// The three names are the storages for reading and deleting, for writing and sending, and for
// received messages. To read from the SIM only the first one changes, and the tests expect the
// service to send this line again afterwards.
constexpr char kDefaultStorages[] = R"(AT+CPMS="me","me","me")";
constexpr char kReadFromSim[] = R"(AT+CPMS="sm","me","me")";
/// "Hi" to 12, eleven octets after the service centre.
constexpr char kSubmit[] = "00110002812100000002C834";

// What the header of one part says. All parts of a message share the reference, and sequence runs
// from 1 to total. Deliver prints each number with %02X, so a value above 255 would take a third
// digit and shift the rest of the PDU.
struct Part {
    int reference, total, sequence;
};
// The digits stand in swapped pairs, as in a PDU. Deliver writes a fixed length of 04 for the
// number, so it has to be exactly four digits.
struct Origin {
    const char* number = "2143";  ///< +1234
    const char* coding = "08";    ///< UCS-2
};
// 0x18 is the 0x08 of UCS-2 with bit 0x10 added, which makes the two lowest bits count as the
// class, here 0.
constexpr Origin kClass0{.coding = "18"};

// Builds a received message in hex: an empty service centre, the first octet, the sender, the
// coding, a fixed time and the text. With a part, the first octet gets the header flag, 0x04 |
// 0x40 = 0x44, and six header octets go before the text. The length counts octets, two hex digits
// each: "Hi" becomes 00480069 with the length 04, and the whole PDU has 20 octets. The text has to
// fit into 140 octets, so 70 units, or 67 behind a header.
std::string Deliver(std::u16string_view text, std::optional<Part> part = {}, Origin origin = {}) {
    std::string data = part ? Format("050003%02X%02X%02X", part->reference, part->total, part->sequence) : "";
    for (const char16_t unit : text)
        data += Format("%04X", unit);
    return Format("00%s0491%s00%s12304050607000%02X%s", part ? "44" : "04", origin.number, origin.coding,
                  data.size() / 2, data);
}

Bytes TextTo(std::string_view number, std::u16string_view text) {
    return PayloadWriter{}.Text(number).Text16(text).Take();
}

// The length is the count of octets after the service centre. It is given apart from the PDU so
// that a test can let the two disagree.
Bytes PduRequest(uint32_t length, std::string_view pdu) {
    return PayloadWriter{}.U32(length).Text(pdu).Take();
}

Bytes Config(uint32_t validity, bool statusReport, bool replyPath, uint32_t service, std::string_view centre) {
    return PayloadWriter{}.Raw(Words(validity, statusReport, replyPath, service)).Text(centre).Take();
}

// The third word leaves out the service centre, which is taken to be the single octet 00: kSubmit
// has 24 digits, so 24 / 2 - 1 = 11. A PDU with a longer service centre would get a wrong length
// here.
Bytes PduRecord(uint32_t indexWord, int status, const std::string& pdu) {
    return PayloadWriter{}.Raw(Words(indexWord, status, pdu.size() / 2 - 1)).Text(pdu).Take();
}

/// The index word and the text of each text record.
using Texts = std::vector<std::pair<uint32_t, std::string>>;
// Only the answer that lists all messages starts with a count; any other packet is read as one
// record. A packet that ends too early stops the loop through Ok, and bytes left over fail the
// check of Done.
Texts TextsOf(const Received& packet) {
    PayloadReader in{packet.payload};
    const uint32_t count = packet.CmdId == TRV_CMD_SMS_READ_ALL_MSG ? in.U32() : 1;
    Texts texts;
    while (texts.size() < count && in.Ok()) {
        const uint32_t indexWord = in.U32();
        // Six words lie between the index word and the sender's number; neither they nor the
        // number are kept.
        in.Raw(24);
        in.Text();
        texts.emplace_back(indexWord, ToUtf8(in.Text16()));
    }
    EXPECT_TRUE(in.Done());
    return texts;
}

class SmsTest : public ServiceTest {
protected:
    sim::Locked<Sms> Module() { return modem.Get<Sms>(); }

    // Mode 1 reports a message as its PDU in TRV_EVENT_NEW_SMS_MSG, and mode 2 as decoded text in
    // TRV_EVENT_NEW_SMS_PDU, so the event names run the other way round. The commands of the start
    // are cleared last, so that TakeCommands gives only those that the test itself causes.
    void StartInMode(uint32_t mode, sim::Modem::Variant variant = sim::Modem::Current) {
        StartWithModem(variant);
        ASSERT_EQ(Result(TRV_CMD_SMS_SET_INDICATIONS, Words(mode)), TRV_NO_ERRORS);
        Settle();
        modem.ClearCommands();
    }

    ErrorCode Result(uint32_t cmdId, Bytes payload = {}) {
        return client.Request(cmdId, std::move(payload)).ErrorCode;
    }
    Bytes Answer(uint32_t cmdId, Bytes payload = {}) {
        const Received response = client.Request(cmdId, std::move(payload));
        EXPECT_EQ(response.ErrorCode, TRV_NO_ERRORS) << cmdId;
        return response.payload;
    }

    // Nothing tells the service of these messages; it finds them when it lists a storage. A test
    // that needs an announcement uses Arrive or reports a +CMTI itself.
    void Store(Sms::Storage Sms::*storage, const std::vector<std::string>& pdus,
               Sms::Status status = Sms::Unread) {
        const auto module = Module();
        for (const std::string& pdu : pdus)
            (module.feature->*storage).Add({status, pdu});
    }

    /// A letter for each place of a storage: unread, read, draft, sent, or '.' for a free one.
    std::string Places(Sms::Storage Sms::*storage) {
        Settle();
        const auto module = Module();
        std::string places;
        for (const auto& [index, message] : (module.feature->*storage).messages) {
            // Fills the gap up to this message: with messages at 1 and 3, the string grows from
            // "u" to "u." and then "u.u". This needs the indexes in rising order, as resize would
            // otherwise cut letters off. Free places after the last message do not show, and an
            // empty storage gives an empty string.
            places.resize(index - 1, '.');
            // The status is the position in "urds", so the order of the letters has to follow the
            // values of Sms::Status.
            places += "urds"[message.status];
        }
        return places;
    }

    /// Returns when the service has read the message and put its unread mark back.
    void Arrive(const std::string& pdu) {
        // Counted before the message comes in; afterwards the new mark might already be among
        // them, and the wait would be for one that never comes.
        const size_t marks = modem.Count("*E2CMGA");
        Module()->Receive(pdu);
        WaitForCommand("*E2CMGA", marks + 1);
        Settle();
    }

    std::vector<std::string> TakeCommands() {
        Settle();
        std::vector<std::string> commands = modem.Commands();
        modem.ClearCommands();
        return commands;
    }

    Texts NextMessage() { return TextsOf(client.WaitForEvent(TRV_EVENT_NEW_SMS_PDU)); }
};

using SmsReceiving = SmsTest;

TEST_F(SmsReceiving, ReportsAPduAndLeavesItUnreadEvenInTheMiddleOfAnAnswer) {
    StartInMode(1);
    Store(&Sms::sim, {Deliver(u"Hi")});
    // An index that would spill into the flags of an index word is no index.
    modem.ReportDuringNext(
        "+CGSMS?", {R"(+CMTI: "SM",9)", R"(+CMTI: "BM",1)", R"(+CMTI: "SM",16777217)", R"(+CMTI: "SM",1)"});
    EXPECT_EQ(Answer(TRV_CMD_SMS_GET_SERVICE), Words(1));

    // The free place gives no event.
    EXPECT_EQ(client.WaitForEvent(TRV_EVENT_NEW_SMS_MSG).payload, PduRecord(kSim | 1, 0, Deliver(u"Hi")));
    // Neither the unknown storage "BM" nor 16777217, which is 0x01000001 and would set kPart,
    // leads to a command. Each read chooses the SIM for itself, and both returns to the default
    // storages come after the last read.
    EXPECT_THAT(TakeCommands(),
                ElementsAre("AT+CGSMS?", kReadFromSim, "AT+CMGR = 9", kReadFromSim, "AT+CMGR = 1",
                            "AT*E2CMGA=1,1,0,0", kDefaultStorages, kDefaultStorages));
    EXPECT_EQ(Places(&Sms::sim), "u");

    modem.FailNext("+CMGR", "+CMS ERROR: 500");
    Module()->Receive(Deliver(u"Hi"));
    EXPECT_EQ(client.WaitForEvent(TRV_EVENT_NEW_SMS_MSG).ErrorCode, CmsError(500));
}

TEST_F(SmsReceiving, TheOlderModuleIsNotToldTheStorageOfAMark) {
    StartInMode(2, sim::Modem::Older);
    Arrive(Deliver(u"Hi"));
    EXPECT_EQ(client.WaitForEvent(TRV_EVENT_NEW_SMS_PDU).payload,
              PayloadWriter{}.Raw(Words(kPhone | 1, 0, 0, 1, 0, 0, 0)).Text("+1234").Text16(u"Hi").Take());
    EXPECT_THAT(TakeCommands(), ElementsAre(kDefaultStorages, "AT+CMGR = 1", "AT*E2CMGA=1,1,0"));
}

TEST_F(SmsReceiving, JoinsPartsInAnyOrderAndKeepsSendersApart) {
    StartInMode(2);
    const Origin other{"8765"};
    // All five parts carry the reference 255, so only the sender's number tells the two messages
    // apart. The second "a" is a repeat and must not show up twice in the text. The part "b"
    // completes the message as the sixth to arrive, which is why the event names place 6.
    for (const std::string& pdu :
         {Deliver(u"c", Part{255, 3, 3}), Deliver(u"x", Part{255, 3, 1}, other), Deliver(u"a", Part{255, 3, 1}),
          Deliver(u"a", Part{255, 3, 1}), Deliver(u"z", Part{255, 3, 3}, other)})
        Arrive(pdu);
    EXPECT_EQ(client.CountEvents(TRV_EVENT_NEW_SMS_PDU), 0u);

    Arrive(Deliver(u"b", Part{255, 3, 2}));
    EXPECT_THAT(NextMessage(), ElementsAre(Pair(kPhone | kPart | 6, "abc")));
    // A part of eleven is not held back for the others: it is reported at once, and without kPart.
    Arrive(Deliver(u"one of eleven", Part{1, 11, 1}));
    EXPECT_THAT(NextMessage(), ElementsAre(Pair(kPhone | 7, "one of eleven")));
    EXPECT_EQ(Places(&Sms::phone), "uuuuuuu");
    // The other sender's message is still waiting when the service stops.
}

TEST_F(SmsReceiving, GivesUpOnAMissingPartAfterFourMinutesEveryTime) {
    StartInMode(2);
    // The second round uses the same reference while the parts of the first are still stored, so
    // it shows that the service starts afresh. The event names the last part that came, at place 2
    // and then 4.
    for (const uint32_t lastIndex : {2, 4}) {
        Arrive(Deliver(u"a", Part{7, 3, 1}));
        Advance(150000);
        Arrive(Deliver(u"c", Part{7, 3, 3}));
        Advance(200000);
        Settle();
        // By now 350 seconds have passed since the first part but only 200 since the last, so the
        // four minutes have to run from the latest part.
        EXPECT_EQ(client.CountEvents(TRV_EVENT_NEW_SMS_PDU), 0u);
        AdvanceUntil([&] { return client.CountEvents(TRV_EVENT_NEW_SMS_PDU) > 0; }, 2000);
        EXPECT_THAT(NextMessage(), ElementsAre(Pair(kPhone | kPart | lastIndex, "a ... c")));
    }
}

TEST_F(SmsReceiving, ReportsAndDeletesEveryClass0MessageAndTouchesNoOther) {
    StartInMode(2);
    const auto expectFlash = [&](std::u16string_view text) {
        EXPECT_EQ(client.WaitForEvent(TRV_EVENT_CLASS0_SMS).payload, TextTo("+1234", text));
    };
    Arrive(Deliver(u"now", {}, kClass0));
    expectFlash(u"now");
    EXPECT_EQ(Places(&Sms::phone), "");

    Store(&Sms::phone, {Deliver(u"keep"), Deliver(u"first", {}, kClass0), Deliver(u"half", Part{1, 2, 1})});
    Store(&Sms::sim,
          {Deliver(u"sec", Part{2, 2, 1}, kClass0), "0004", Deliver(u"ond", Part{2, 2, 2}, kClass0)});
    // Place 60417 holds no message, yet the report makes the service look through both storages
    // for messages of class 0. It has to join "sec" and "ond" around a broken PDU, and put back
    // the unread marks of what it leaves alone.
    modem.Report(R"(+CMTI: "ME",60417)");
    expectFlash(u"first");
    expectFlash(u"second");
    EXPECT_EQ(Places(&Sms::phone), "u.u");
    EXPECT_EQ(Places(&Sms::sim), ".u");
    EXPECT_EQ(client.CountEvents(TRV_EVENT_NEW_SMS_PDU), 0u);
}

TEST_F(SmsReceiving, PassesOnWhatTheModuleHasNotStored) {
    StartInMode(1);
    // The message is not stored, so 0xFFFFFFFF stands in place of an index word. The PDU comes as
    // UTF-16 here, while PduRecord has it in single bytes.
    const Bytes event = PayloadWriter{}.U32(0xFFFFFFFF).U32(4).Text16(u"0A0B").Take();
    for (const char* announcement : {"+CMT: ,2", R"(+CMT: "Ann",2)", "+CBM: 2", "+CDS: 2"}) {
        modem.ReportDuringNext("+CGSMS?", {announcement, "0A0B"});
        EXPECT_EQ(Answer(TRV_CMD_SMS_GET_SERVICE), Words(1));
        EXPECT_EQ(client.WaitForEvent(TRV_EVENT_NEW_SMS_MSG).payload, event) << announcement;
    }

    EXPECT_EQ(Result(TRV_CMD_SMS_SET_INDICATIONS, Words(0)), TRV_NO_ERRORS);
    for (const char* line : {"+CMT: ,2", "0A0B", R"(+CMTI: "ME",1)", "*ESMSSEND: x", "*ESMSSEND: 17",
                             "*ESMSSTORE: 1,2,3,4,5", "*ESMSSTORE: 6,5,4,3,2,1"})
        modem.Report(line);
    // That the first event carries 17 shows that "*ESMSSEND: x" gave none, and the next line shows
    // the same for the storage report with five numbers. Both events stem from lines at the end of
    // the list, so the message lines before them have been dealt with when the count below is
    // taken.
    EXPECT_EQ(client.WaitForEvent(TRV_EVENT_SMS_STATUS_REPORT).payload, Words(17, 0));
    EXPECT_EQ(client.WaitForEvent(TRV_EVENT_SMS_STORAGE_FULL).payload, Words(6, 5, 4, 3, 2, 1));
    EXPECT_EQ(TakeCommands().back(), "AT+CNMI=2,0,0,0,0");
    EXPECT_EQ(client.CountEvents(TRV_EVENT_NEW_SMS_MSG), 0u);
}

TEST_F(SmsReceiving, AnAnnouncedLineThatNeverCameTakesNoLaterAnswer) {
    StartInMode(1);
    const size_t registrations = CountInLog("Unsolicited +CREG =");
    modem.Report("+CDS: 25");
    modem.Report("+CREG: 1");
    WaitForLog("Unsolicited +CREG =", registrations + 1);
    // The answer is nothing but digits and could pass for the hex of a PDU, so a service still
    // waiting for the 25 announced octets might take it away from this request.
    EXPECT_EQ(client.Request(TRV_CMD_SEND_AT_COMMAND, PayloadWriter{}.U32(0).Text("AT+CGSN\r\n").Take()).Text(),
              "004401700123456");
    EXPECT_EQ(client.CountEvents(TRV_EVENT_NEW_SMS_MSG), 0u);
}

// Here no command is waiting for an answer, so only the order of the lines tells an announced line.
TEST_F(SmsReceiving, AnAnnouncedLineThatNeverCameTakesNoLaterLine) {
    StartInMode(1);
    for (const char* announcement : {"+CMT: ,2", "+CBM: 2", "+CDS: 2"}) {
        modem.Report(announcement);
        modem.Report("+CREG: 1");
        // Two octets, just as announced, but the +CREG line came between. The line therefore has
        // to reach the client as an unknown one and not as a message.
        modem.Report("0A0B");
        client.WaitForEvent(TRV_EVENT_CUSTOM_UNSOLICITED, [](const Received& e) { return e.Text() == "0A0B"; });
    }
    EXPECT_EQ(client.CountEvents(TRV_EVENT_NEW_SMS_MSG), 0u);
}

TEST_F(SmsReceiving, ReadsAMessageThatTheModuleHasDecoded) {
    StartWithModem();
    modem.AnswerNext("*ESMSREAD=2", sim::Ok());
    // The 12 counts hex digits, and the text may run on over the next line: of 004800690021FFFF
    // the first 12 digits are "Hi!", and the rest is dropped. Message 2 had no data, so the first
    // event is the one for message 3.
    modem.AnswerNext("*ESMSREAD=3", {{"*ESMSREAD: 3", R"("+99",11,12,1,2,5,1)", "12,00480", "0690021FFFF"}});
    modem.Report("*ESMSRECV: 2");
    modem.Report("*ESMSRECV: 3");
    EXPECT_EQ(client.WaitForEvent(TRV_EVENT_NEW_SMS_PDU).payload,
              PayloadWriter{}.Raw(Words(3, 1, 1, 2, 1, 0, 11)).Text("+99").Text16(u"Hi!").Take());
}

// A client reads a text up to its NUL, so what follows one would be taken for the next record.
TEST_F(SmsReceiving, GivesAMessageThatTheModuleHasDecodedUpToItsFirstNul) {
    StartWithModem();
    modem.AnswerNext("*ESMSREAD=4", {{"*ESMSREAD: 4", R"("+99",11,12,1,2,5,1)", "16,0048000000690021"}});
    // The fifth field is 0 here and 2 in the message before, and that alone sends this one to the
    // client as a class 0 message.
    modem.AnswerNext("*ESMSREAD=5", {{"*ESMSREAD: 5", R"("+98",11,12,1,0,5,1)", "12,004200000043"}});
    modem.Report("*ESMSRECV: 4");
    modem.Report("*ESMSRECV: 5");
    EXPECT_EQ(client.WaitForEvent(TRV_EVENT_NEW_SMS_PDU).payload,
              PayloadWriter{}.Raw(Words(4, 1, 1, 2, 1, 0, 11)).Text("+99").Text16(u"H").Take());
    EXPECT_EQ(client.WaitForEvent(TRV_EVENT_CLASS0_SMS).payload,
              PayloadWriter{}.Text("+98").Text16(u"B").Take());
}

using SmsReading = SmsTest;

TEST_F(SmsReading, CountsWithoutReadingAndListsBothStorages) {
    StartWithModem();
    EXPECT_EQ(Answer(TRV_CMD_SMS_GET_NBR_OF_NEW_SMS), Words(0, 0));
    const std::string pdu = Deliver(u"Hi");
    Store(&Sms::phone, {pdu});
    Store(&Sms::sim, {pdu}, Sms::Read);
    Module()->sim.Add({Sms::Unread, pdu, "Smith, Ann"});

    // The first word is the number of unread messages, one in each storage, and the second names
    // the last of them. The name with a comma in it must not upset the reading of the list.
    EXPECT_EQ(Answer(TRV_CMD_SMS_GET_NBR_OF_NEW_SMS), Words(2, kSim | 2));
    EXPECT_EQ(Places(&Sms::phone) + Places(&Sms::sim), "uru");
    // The phone's storage has been listed by the time that the SIM's fails.
    modem.FailNext(kReadFromSim, "+CMS ERROR: 310");
    EXPECT_EQ(Result(TRV_CMD_SMS_READ_ALL_PDU, Words(kAnyStatus)), CmsError(310));
    EXPECT_EQ(Places(&Sms::phone), "u");

    EXPECT_EQ(Answer(TRV_CMD_SMS_READ_PDU, Words(kPhone | kPart | 1)), PduRecord(kPhone | kPart | 1, 0, pdu));
    PayloadWriter all;
    all.U32(3)
        .Raw(PduRecord(kPhone | 1, 1, pdu))
        .Raw(PduRecord(kSim | 1, 1, pdu))
        .Raw(PduRecord(kSim | 2, 0, pdu));
    EXPECT_EQ(Answer(TRV_CMD_SMS_READ_ALL_PDU, Words(kAnyStatus)), all.Take());
    EXPECT_EQ(Places(&Sms::phone) + Places(&Sms::sim), "rrr");
    // This takes the place of the phone's list, which is read first. Its index is 0x01000001 and
    // would spill into the flags, so the record is left out and only the two of the SIM remain.
    modem.AnswerNext("+CMGL", {{"+CMGL: 16777217,1,,11", kSubmit}});
    EXPECT_EQ(Answer(TRV_CMD_SMS_READ_ALL_PDU, Words(kAnyStatus)),
              PayloadWriter{}.U32(2).Raw(PduRecord(kSim | 1, 1, pdu)).Raw(PduRecord(kSim | 2, 1, pdu)).Take());

    EXPECT_EQ(Result(TRV_CMD_SMS_READ_PDU, Words(kSim | 9)), CmsError(321));
    for (const sim::Reply& nothing :
         {sim::Ok(), {{"0004"}}, {{"+CMGR: 0,,30", "0004"}}, {{"+CMGR: 0,,-1", "0004"}}}) {
        modem.AnswerNext("+CMGR", nothing);
        EXPECT_EQ(Result(TRV_CMD_SMS_READ_PDU, Words(kSim | 1)), TRV_NO_VALID_DATA);
    }
}

TEST_F(SmsReading, ListsWholeMessagesAndSkipsBrokenOnes) {
    StartWithModem();
    const std::string single = Deliver(u"single");
    Store(&Sms::phone, {Deliver(u"b", Part{0, 2, 2}), single.substr(0, single.size() - 2), single});
    Store(&Sms::sim, {"0006", Deliver(u"a", Part{0, 2, 1})});
    // A draft of class 0 is not one to show and delete.
    Store(&Sms::sim, {"00110002812100100002C834"}, Sms::Unsent);
    EXPECT_THAT(TextsOf(client.Request(TRV_CMD_SMS_READ_ALL_MSG, Words(kAnyStatus))),
                ElementsAre(Pair(kPhone | 3, "single"), Pair(kSim | kPart | 2, "ab"), Pair(kSim | 3, "Hi")));
    // Listing marks the broken messages as read along with the good ones, while the draft keeps
    // its state. The parts of "ab" lie in different storages and are joined all the same.
    EXPECT_EQ(Places(&Sms::phone) + Places(&Sms::sim), "rrrrrd");
    EXPECT_EQ(Result(TRV_CMD_SMS_READ_MSG, Words(kPhone | 2)), TRV_NO_VALID_DATA);
}

TEST_F(SmsReading, EndsAtTheLastRecordThatFitsAndLeavesTheRestUnread) {
    StartWithModem();
    Module()->phone.capacity = 400;
    const std::vector<std::string> pdus(380, Deliver(std::u16string(70, u'x')));
    // A PDU record takes 325 bytes here, and a text record 176.
    for (const auto& [cmdId, fit] :
         {std::pair{TRV_CMD_SMS_READ_ALL_PDU, 201}, {TRV_CMD_SMS_READ_ALL_MSG, 372}}) {
        Module()->phone.messages.clear();
        Store(&Sms::phone, pdus);
        const Received response = client.Request(cmdId, Words(0));
        EXPECT_EQ(response.Word(), fit);
        // A PDU record is three words, 312 digits and a NUL, so 12 + 312 + 1 = 325. A text record
        // is 4 + 24 + 6 + 142 = 176. The count and 201 PDU records make 65329 bytes, and 372 text
        // records 65476; one more of either would pass 65536. What does not fit stays unread, so a
        // later request for unread messages still finds it.
        EXPECT_EQ(std::ssize(response.payload), 4 + fit * (cmdId == TRV_CMD_SMS_READ_ALL_PDU ? 325 : 176));
        EXPECT_EQ(Places(&Sms::phone), std::string(fit, 'r') + std::string(380 - fit, 'u'));
    }
}

TEST_F(SmsReading, ReadsAndDeletesOneLongMessageAndSparesAllOthers) {
    StartWithModem();
    Store(&Sms::sim,
          {Deliver(u"single"), Deliver(u"c", Part{0, 3, 3}), Deliver(u"sender", Part{0, 3, 2}, {"8765"}),
           Deliver(u"a", Part{0, 3, 1}), Deliver(u"total", Part{0, 2, 2}), "0004",
           Deliver(u"reference", Part{1, 3, 2}), Deliver(u"b", Part{0, 3, 2})});
    const auto read = [&](uint32_t word) { return TextsOf(client.Request(TRV_CMD_SMS_READ_MSG, Words(word))); };
    // The parts are at 4, 8 and 2, in the order of the text. The messages at 3, 5 and 7 each
    // differ from them in one thing only: the sender, the total or the reference. The answer names
    // 8, the last place that holds a part.
    EXPECT_THAT(read(kSim | kPart | 4), ElementsAre(Pair(kSim | kPart | 8, "abc")));
    EXPECT_EQ(Places(&Sms::sim), "ururuuur");

    EXPECT_EQ(Result(TRV_CMD_SMS_DELETE_MSG, Words(0, kSim | kPart | 4)), TRV_NO_ERRORS);
    EXPECT_EQ(Places(&Sms::sim), "u.u.uuu");
    // Words that no longer name a part.
    for (const uint32_t index : {4, 1, 6})
        EXPECT_EQ(Result(TRV_CMD_SMS_DELETE_MSG, Words(0, kSim | kPart | index)), TRV_INVALID_PARAMETER);
    EXPECT_EQ(Result(TRV_CMD_SMS_READ_MSG, Words(kSim | kPart | 4)), TRV_NO_VALID_DATA);
    EXPECT_EQ(Places(&Sms::sim), "u.u.uuu");

    EXPECT_THAT(read(kSim | kPart | 5), ElementsAre(Pair(kSim | kPart | 5, " ... total")));
    EXPECT_THAT(read(kSim | 1), ElementsAre(Pair(kSim | 1, "single")));
    EXPECT_EQ(Result(TRV_CMD_SMS_DELETE_MSG, Words(0, kSim | 1)), TRV_NO_ERRORS);
    EXPECT_EQ(Places(&Sms::sim), "..u.ruu");
}

TEST_F(SmsReading, PairsThePartsOfTwoLongMessagesThatNothingTellsApart) {
    StartWithModem();
    // One sender has used one reference for two messages, and their parts came in turn.
    Store(&Sms::sim,
          {Deliver(u"a", Part{0, 3, 1}), Deliver(u"x", Part{0, 3, 1}), Deliver(u"b", Part{0, 3, 2}),
           Deliver(u"y", Part{0, 3, 2}), Deliver(u"c", Part{0, 3, 3}), Deliver(u"z", Part{0, 3, 3})});
    const auto read = [&](uint32_t word) { return TextsOf(client.Request(TRV_CMD_SMS_READ_MSG, Words(word))); };
    // The first copy of each part goes with the other first copies, and the second with the second
    // ones: places 1, 3 and 5 make "abc", and 2, 4 and 6 make "xyz". Any of its places finds the
    // whole message.
    EXPECT_THAT(read(kSim | kPart | 3), ElementsAre(Pair(kSim | kPart | 5, "abc")));
    EXPECT_THAT(read(kSim | kPart | 2), ElementsAre(Pair(kSim | kPart | 6, "xyz")));

    EXPECT_EQ(Result(TRV_CMD_SMS_DELETE_MSG, Words(0, kSim | kPart | 1)), TRV_NO_ERRORS);
    EXPECT_EQ(Places(&Sms::sim), ".r.r.r");
    EXPECT_THAT(read(kSim | kPart | 6), ElementsAre(Pair(kSim | kPart | 6, "xyz")));
    EXPECT_EQ(Result(TRV_CMD_SMS_DELETE_MSG, Words(0, kSim | kPart | 4)), TRV_NO_ERRORS);
    EXPECT_EQ(Places(&Sms::sim), "");
}

TEST_F(SmsReading, DeletesOnePlaceOrAKindInBothStorages) {
    StartWithModem();
    for (const auto storage : {&Sms::phone, &Sms::sim}) {
        for (const Sms::Status status : {Sms::Unread, Sms::Unread, Sms::Read, Sms::Unsent})
            Store(storage, {Deliver(u"Hi")}, status);
    }
    EXPECT_EQ(Result(TRV_CMD_SMS_DELETE_PDU, Words(0, kSim | kPart | 1)), TRV_NO_ERRORS);
    EXPECT_THAT(TakeCommands(), ElementsAre(kReadFromSim, "AT+CMGD=1,0", kDefaultStorages));
    // A first word of 1 deletes the read messages of both storages, and leaves unread ones and
    // drafts. The SIM's place 1 is free from the request before.
    EXPECT_EQ(Result(TRV_CMD_SMS_DELETE_PDU, Words(1, 0)), TRV_NO_ERRORS);
    EXPECT_EQ(Places(&Sms::phone) + " " + Places(&Sms::sim), "uu.d .u.d");

    // With the wrong storage still chosen, the deletion must not be sent.
    modem.FailNext(kReadFromSim);
    EXPECT_EQ(Result(TRV_CMD_SMS_DELETE_PDU, Words(0, kSim | 2)), TRV_AT_ERROR);
    EXPECT_EQ(Places(&Sms::phone), "uu.d");
    EXPECT_EQ(Result(TRV_CMD_SMS_DELETE_MSG, Words(2, 0)), TRV_NOT_IMPLEMENTED);
}

using SmsSending = SmsTest;

TEST_F(SmsSending, TextsOfEveryCodingComeBackAsTheyWereSentInAnyOrder) {
    StartInMode(2);
    // 54 copies of each piece are sent, and the coding sets the number of parts. A part holds 153
    // septets or 67 UCS-2 units: "{[€]}" takes two septets a character, so 540 septets and 4
    // parts; "á la carte" needs UCS-2, so 540 units and 9 parts. The last piece gives 1458 septets
    // and 10 parts.
    for (const auto& [piece, parts] : {std::pair<std::u16string, size_t>{u"a", 1},
                                       {u"{[€]}", 4},
                                       {u"Dağ başı", 4},
                                       {u"á la carte", 9},
                                       {u"Привет 😀 Ω", 9},
                                       {u"twenty-seven septets a time", 10}}) {
        std::u16string text;
        for (int i = 0; i < 54; ++i)
            text += piece;
        Module()->sent.clear();
        EXPECT_EQ(Result(TRV_CMD_SMS_SEND_TEXT, TextTo("+15550100", text)), TRV_NO_ERRORS);
        EXPECT_EQ(Module()->sent.size(), parts) << ToUtf8(piece);
        EXPECT_EQ(NextMessage().at(0).second, ToUtf8(text));

        // The network gives no promise of order: the same parts once more, the last first.
        const std::vector<std::string> sent = Module()->sent;
        for (auto pdu = sent.rbegin(); pdu != sent.rend(); ++pdu)
            Arrive(Sms::AsDelivered(*pdu));
        EXPECT_EQ(NextMessage().at(0).second, ToUtf8(text)) << ToUtf8(piece);
    }
}

// A text that the code page holds is looked at as 8-bit text before its coding is chosen, and the log shows it
// so, also when the coding becomes UCS-2; a Turkish letter, or one beyond the code page, chooses at once.
TEST_F(SmsSending, LogsTheTextAsEightBitsWhenItLooksAtItSo) {
    StartWithModem();
    for (const auto& [text, lines] :
         {std::pair{u"a{", "a{|Using 7 bit coding"},
          {u"\u00E1 la carte", "\xE1 la carte|Using 16 bit coding"},
          {u"\u00E1`", "\xE1`|Using 16 bit coding"},
          {u"\u015Fa", "Using 7 bit coding|Using 7bit extension, singleshift, language 1"},
          {u"\u00E1\u0416", "Using 16 bit coding|Sending 1 SMS, MaxlenghtOfText 70, Validity period 167"}}) {
        // The log goes on growing over all cases, so each looks only at what was added after this
        // point.
        const size_t start = Log().size();
        EXPECT_EQ(Result(TRV_CMD_SMS_SEND_TEXT, TextTo("12", text)), TRV_NO_ERRORS);
        // The first two lines that the choice logs.
        constexpr std::string_view kChoice = "\tCOutgoingMessageEx::CreatePDUs\t";
        const std::string log = Log().substr(start);
        std::vector<std::string> logged;
        for (size_t at = log.find(kChoice); at != std::string::npos && logged.size() < 2;
             at = log.find(kChoice, at + 1)) {
            const size_t begin = at + kChoice.size();
            logged.push_back(log.substr(begin, log.find("\r\n", begin) - begin));
        }
        ASSERT_EQ(logged.size(), 2u) << ToUtf8(text);
        EXPECT_EQ(logged[0] + "|" + logged[1], lines) << ToUtf8(text);
    }
}

TEST_F(SmsSending, UsesTheSendSettingsAndReportsDelivery) {
    StartInMode(2);
    EXPECT_EQ(Answer(TRV_CMD_SMS_SEND_TEXT, TextTo("12", u"Hi")), Words(1));
    EXPECT_THAT(TakeCommands(), ElementsAre("AT+CMGS=11"));
    EXPECT_EQ(Result(TRV_CMD_SMS_SET_CONFIG, Config(3600, true, true, 2, "+12345")), TRV_NO_ERRORS);
    EXPECT_EQ(Answer(TRV_CMD_SMS_SEND_TEXT, TextTo("12", u"Hi")), Words(2));
    // Both PDUs are for "12" with the text "Hi". The first has the validity A7, 167, which stands
    // for 24 hours. The second begins with the service centre +12345; its first octet is B1, the
    // 11 of the first PDU with 0x80 for the reply path and 0x20 for the status report; and its
    // validity 0B means (11 + 1) * 5 minutes, the 3600 seconds that were set.
    EXPECT_THAT(Module()->sent, ElementsAre("0011050281210011A702C834", "04EF639EF8AF78EDE164BB92BF211F21"));
    EXPECT_EQ(client.WaitForEvent(TRV_EVENT_SMS_STATUS_REPORT).payload, Words(2, 0));
}

TEST_F(SmsSending, KeepsTheLinkOpenBetweenPartsAndStopsAtAnError) {
    StartWithModem();
    const Bytes twoParts = TextTo("12", std::u16string(200, u'a'));
    EXPECT_EQ(Answer(TRV_CMD_SMS_SEND_TEXT, twoParts), Words(2));
    // The 200 letters are split into 153 and 47. Nine octets come before the user data of each
    // part. The first part is full with 140 octets, so 149; the second has 7 septets for the
    // header and 47 for the text, which fill 48 octets, so 57.
    EXPECT_THAT(TakeCommands(), ElementsAre("AT+CMMS=2", "AT+CMGS=149", "AT+CMGS=57", "AT+CMMS=0"));

    modem.FailNext("+CMGS=57", "+CMS ERROR: 331");
    EXPECT_EQ(Result(TRV_CMD_SMS_SEND_TEXT, twoParts), CmsError(331));
    EXPECT_THAT(TakeCommands(), ElementsAre("AT+CMMS=2", "AT+CMGS=149", "AT+CMGS=57"));
    const std::vector<std::string> sent = Module()->sent;
    // Ten octets, or 20 digits, come before the header 05 00 03, and the reference follows at
    // digit 26. It has to change from one message to the next, or a receiver might join parts of
    // both.
    const auto reference = [&](size_t pdu) { return sent.at(pdu).substr(26, 2); };
    EXPECT_EQ(reference(0), reference(1));
    EXPECT_NE(reference(0), reference(2));
}

TEST_F(SmsSending, SavesATextOnlyWhenAllItsPartsFit) {
    StartWithModem();
    Module()->sim.capacity = 4;
    const std::u16string text(200, u'a');
    EXPECT_EQ(Answer(TRV_CMD_SMS_SAVE_TEXT, TextTo("12", u"Hi")), Words(kSim | 1));
    EXPECT_EQ(Answer(TRV_CMD_SMS_SAVE_TEXT, TextTo("12", text)), Words(kSim | kPart | 3));
    // One place is free and two are needed, so nothing is written at all: the storage still shows
    // three drafts, and not half a message in the fourth place.
    EXPECT_EQ(Result(TRV_CMD_SMS_SAVE_TEXT, TextTo("12", text)), 35u);
    EXPECT_EQ(Places(&Sms::sim), "ddd");
    EXPECT_EQ(TakeCommands().back(), kDefaultStorages);
    EXPECT_THAT(TextsOf(client.Request(TRV_CMD_SMS_READ_MSG, Words(kSim | kPart | 3))),
                ElementsAre(Pair(kSim | kPart | 3, ToUtf8(text))));
}

TEST_F(SmsSending, WritesAndSendsAClientsPdu) {
    StartWithModem();
    EXPECT_EQ(Answer(TRV_CMD_SMS_WRITE_PDU, PduRequest(11, kSubmit)), Words(kSim | 1));
    // The second word chooses where messages are written. 7 names neither storage but is accepted,
    // and the next message goes to the phone.
    EXPECT_EQ(Result(TRV_CMD_SMS_SET_STORAGE, Words(kSim, 7, kSim)), TRV_NO_ERRORS);
    EXPECT_EQ(Answer(TRV_CMD_SMS_WRITE_PDU, PduRequest(11, kSubmit)), Words(kPhone | 1));

    EXPECT_EQ(Answer(TRV_CMD_SMS_SEND_STORED, Words(kSim | kPart | 1)), Words(1));
    EXPECT_EQ(Places(&Sms::phone) + Places(&Sms::sim), "ds");
    EXPECT_EQ(Answer(TRV_CMD_SMS_SEND_PDU, PduRequest(11, kSubmit)), Words(2));
    EXPECT_EQ(Result(TRV_CMD_SMS_SEND_PDU, PduRequest(12, kSubmit)), CmsError(304));
    EXPECT_THAT(Module()->sent, ElementsAre(kSubmit, kSubmit));
}

using SmsSettings = SmsTest;

TEST_F(SmsSettings, SurviveARoundTripAndAreResetFromTheRegistry) {
    StartWithModem();
    const Bytes atStart = Config(86400, false, false, 1, "+15550199");
    EXPECT_EQ(Answer(TRV_CMD_SMS_GET_CONFIG), atStart);
    for (const Bytes& config : {atStart, Config(600, true, true, 0, "4711")}) {
        EXPECT_THAT(Answer(TRV_CMD_SMS_SET_CONFIG, config), IsEmpty());
        EXPECT_EQ(Answer(TRV_CMD_SMS_GET_CONFIG), config);
    }

    pc.Set("SMSService", 4);
    EXPECT_EQ(Answer(TRV_CMD_SMS_INIT_CONFIG), Config(86400, false, false, 3, "+15550199"));
    pc.Set("SMSService", 2);
    pc.Set("SMSStatusReport", 5);
    modem.AnswerNext("+CSCA?", sim::Answer(R"(+CSCA: "",129)"));
    // An empty number leaves the service centre out of the answer altogether, without even a NUL,
    // so Words is compared here and not Config. The registry's 5 for the status report comes back
    // as 1.
    EXPECT_EQ(Answer(TRV_CMD_SMS_INIT_CONFIG), Words(86400, 1, 0, 2));

    EXPECT_EQ(Result(TRV_CMD_SMS_SET_SERVICE, Words(0)), TRV_NO_ERRORS);
    EXPECT_EQ(Result(TRV_CMD_SMS_SET_SERVICE, Words(9)), TRV_AT_ERROR);
    EXPECT_EQ(Answer(TRV_CMD_SMS_GET_SERVICE), Words(0));
}

TEST_F(SmsSettings, TellHowFullTheStoragesAre) {
    StartWithModem();
    Module()->sim.capacity = 2;
    Store(&Sms::sim, {kSubmit, kSubmit});
    Store(&Sms::phone, {kSubmit});
    // The first two words say that the phone's storage is not full and that the SIM's is. Then
    // come the used and total places, 1 of 255 in the phone and 2 of 2 on the SIM.
    EXPECT_EQ(Answer(TRV_CMD_SMS_GET_STORAGE_STATUS), Words(0, 1, 1, 255, 2, 2));
    modem.Report("+CIEV: 10,1");
    EXPECT_EQ(client.WaitForEvent(TRV_EVENT_SMS_STORAGE_FULL).payload, Words(0, 1, 1, 255, 2, 2));

    EXPECT_EQ(Result(TRV_CMD_SMS_SET_STORAGE, Words(kPhone, kSim, kPhone)), TRV_NO_ERRORS);
    EXPECT_EQ(Answer(TRV_CMD_SMS_GET_PDU_STORAGE_STATUS), Words(kPhone, 1, 255, kSim, 2, 2, kPhone, 1, 255));
    // The phone is named twice in this line, and its first entry counts: 0 of 0, which is not
    // taken for full.
    modem.AnswerNext("+CPMS?", sim::Answer(R"(+CPMS: "SM",1,9,"me",0,0,"ME",5,5)"));
    EXPECT_EQ(Answer(TRV_CMD_SMS_GET_STORAGE_STATUS), Words(0, 0, 0, 0, 1, 9));
}

Bytes Filter(int index, std::string_view address, std::string_view userData) {
    return PayloadWriter{}.I32(index).Text(address).Text(userData).Take();
}

Bytes RelayMessage(std::string_view address, std::string_view data) {
    return PayloadWriter{}.Text(address).Text(data).Take();
}

TEST_F(SmsSettings, FiltersAreAddedListedAndDeleted) {
    StartWithModem();
    const Bytes longest = Filter(7, "+12345678901234", std::string(160, 'w'));
    EXPECT_EQ(Result(TRV_CMD_SMS_FILTER_ADD, Filter(3, "", "ABC")), TRV_NO_ERRORS);
    EXPECT_THAT(TakeCommands(), ElementsAre(R"(AT*EECWMF=1,3,"ABC")"));
    EXPECT_EQ(Result(TRV_CMD_SMS_FILTER_ADD, longest), TRV_NO_ERRORS);
    EXPECT_EQ(Answer(TRV_CMD_SMS_FILTER_LIST),
              PayloadWriter{}.U32(2).Raw(Filter(3, "", "ABC")).Raw(longest).Take());

    EXPECT_EQ(Result(TRV_CMD_SMS_FILTER_DELETE, Words(3)), TRV_NO_ERRORS);
    EXPECT_EQ(Result(TRV_CMD_SMS_FILTER_DELETE, Words(3)), TRV_AT_ERROR);
    EXPECT_EQ(Result(TRV_CMD_SMS_FILTER_CLEAR), TRV_NO_ERRORS);
    EXPECT_EQ(Answer(TRV_CMD_SMS_FILTER_LIST), Words(0));

    // Shorter than the index and two NULs, a filter is refused before its fields are read.
    EXPECT_EQ(Result(TRV_CMD_SMS_FILTER_ADD, Words(1)), TRV_INTERNAL_ERROR);
    // The least length is 4 + 1 + 1 = 6 bytes. These 5 are too few, and so are the 4 of the line
    // before. The next request has 6, the index and "a" with its NUL, so it passes the length
    // check and fails only because the second text is missing.
    EXPECT_EQ(Result(TRV_CMD_SMS_FILTER_ADD, PayloadWriter{}.I32(1).U8(0).Take()), TRV_INTERNAL_ERROR);
    EXPECT_EQ(Result(TRV_CMD_SMS_FILTER_ADD, PayloadWriter{}.I32(1).Text("a").Take()), TRV_INVALID_PARAMETER);
    EXPECT_EQ(Result(TRV_CMD_SMS_FILTER_DELETE), TRV_INTERNAL_ERROR);
    modem.AnswerNext("*EECWMF?", sim::Answer("*EECWMF: 1,ABC"));
    EXPECT_EQ(Result(TRV_CMD_SMS_FILTER_LIST), TRV_INTERNAL_ERROR);
}

TEST_F(SmsSettings, FiltersNeedAModuleThatCanWakeThePc) {
    // Set before the start, as the service asks the module for this while it starts.
    modem.FailNext("*EEWAKECONFIG=?");
    StartWithModem();
    EXPECT_EQ(Result(TRV_CMD_SMS_FILTER_LIST), TRV_NOT_SUPPORTED);
}

using Relay = SmsTest;

TEST_F(Relay, SendsListsReadsAndDeletes) {
    StartWithModem();
    EXPECT_EQ(Answer(TRV_CMD_MSG_RELAY_SHOW_AVAILABLE_MSGS), Words(0));
    EXPECT_EQ(Result(TRV_CMD_MSG_RELAY_SEND_MSG, RelayMessage("123", "hello")), TRV_NO_ERRORS);
    EXPECT_EQ(TakeCommands().back(), R"(AT*E2CRMS=3,"123",5,"hello")");

    modem.Report("*E2CRMI: 0");
    for (const int index : {1, 2}) {
        EXPECT_EQ(Result(TRV_CMD_MSG_RELAY_SEND_TEST_MSG, RelayMessage("45", "a, b")), TRV_NO_ERRORS);
        EXPECT_EQ(client.WaitForEvent(TRV_EVENT_MSG_RELAY_NEW_MSG_RECEIVED).payload, Words(index));
    }
    EXPECT_EQ(Answer(TRV_CMD_MSG_RELAY_SHOW_AVAILABLE_MSGS), Words(2, 1, 2));
    EXPECT_EQ(Answer(TRV_CMD_MSG_RELAY_READ_MSG, Words(2)), Filter(2, "45", "a, b"));
    EXPECT_EQ(Result(TRV_CMD_MSG_RELAY_DELETE_MSG, Words(2)), TRV_NO_ERRORS);
    EXPECT_EQ(Result(TRV_CMD_MSG_RELAY_READ_MSG, Words(2)), TRV_AT_ERROR);

    for (const char* line : {R"(*E2CRMR: 1, "45", 1, "a")", R"(*E2CRMR: 2, "45", -1, "a")", "*E2CRMR: 2"}) {
        modem.AnswerNext("*E2CRMR=", sim::Answer(line));
        EXPECT_EQ(Result(TRV_CMD_MSG_RELAY_READ_MSG, Words(1)), TRV_AT_ERROR) << line;
    }
    // No line at all is told apart from a bad one: the bare OK gives no valid data, and the lines
    // above give an AT error.
    modem.AnswerNext("*E2CRMR=", sim::Ok());
    EXPECT_EQ(Result(TRV_CMD_MSG_RELAY_READ_MSG, Words(1)), TRV_NO_VALID_DATA);
}

TEST_F(SmsTest, RefusesBadAndHostileRequestsWithNothingStrayOnThePort) {
    StartWithModem();
    // Closes a quoted argument and goes on with a command of its own. Where a PDU or number is
    // sent, 0x1A comes first, the character that ends the input of AT+CMGS.
    const std::string breakOut = "1\"\r\nAT+CFUN=0\r\n";
    const std::pair<uint32_t, Bytes> requests[] = {
        {TRV_CMD_SMS_READ_ALL_MSG, {}},
        {TRV_CMD_SMS_READ_ALL_PDU, Words(4, 4)},
        {TRV_CMD_SMS_READ_MSG, Words(kPart | 1)},
        {TRV_CMD_SMS_READ_PDU, Words(1)},
        {TRV_CMD_SMS_GET_NBR_OF_NEW_SMS, Words(0)},
        {TRV_CMD_SMS_DELETE_MSG, Words(0, kPart | 1)},
        {TRV_CMD_SMS_DELETE_MSG, Words(5, kSim | 1)},
        {TRV_CMD_SMS_DELETE_PDU, Words(0, 1)},
        {TRV_CMD_SMS_DELETE_PDU, Words(4)},
        {TRV_CMD_SMS_SAVE_TEXT, TextTo("", u"Hi")},
        {TRV_CMD_SMS_SEND_TEXT, TextTo("1\x1A" + breakOut, u"Hi")},
        {TRV_CMD_SMS_SEND_TEXT, TextTo("12", std::u16string(1531, u'a'))},
        {TRV_CMD_SMS_SEND_TEXT, PayloadWriter{}.Text("12").Units(u"no end").Take()},
        {TRV_CMD_SMS_WRITE_PDU, PduRequest(11, "")},
        {TRV_CMD_SMS_SEND_PDU, PduRequest(11, "00\x1A" + breakOut)},
        {TRV_CMD_SMS_SEND_STORED, Words(1)},
        {TRV_CMD_SMS_SET_CONFIG, Words(1, 1, 1, 1)},
        {TRV_CMD_SMS_SET_CONFIG, Config(1, true, true, 1, breakOut)},
        {TRV_CMD_SMS_SET_STORAGE, Words(kSim, kSim)},
        {TRV_CMD_SMS_SET_INDICATIONS, Words(3)},
        {TRV_CMD_SMS_GET_STORAGE_STATUS, Words(0)},
        {TRV_CMD_SMS_SET_SERVICE, {}},
        {TRV_CMD_SMS_FILTER_ADD, Filter(1, breakOut, "a")},
        {TRV_CMD_SMS_FILTER_ADD, Filter(1, "1", breakOut)},
        {TRV_CMD_MSG_RELAY_READ_MSG, {}},
        {TRV_CMD_MSG_RELAY_SEND_MSG, RelayMessage(breakOut, "a")},
        {TRV_CMD_MSG_RELAY_SEND_TEST_MSG, RelayMessage("1", breakOut)},
    };
    for (const auto& [cmdId, payload] : requests)
        EXPECT_EQ(Result(cmdId, payload), TRV_INVALID_PARAMETER) << cmdId << " " << AsText(payload);
    // A refused request may at most have set the default storages; a single other command on the
    // port, such as AT+CFUN=0, fails here.
    EXPECT_THAT(TakeCommands(), testing::Each(kDefaultStorages));
    // The refused settings must not have been taken over in part.
    EXPECT_EQ(Answer(TRV_CMD_SMS_GET_CONFIG), Config(86400, false, false, 1, "+15550199"));
}

}  // namespace
}  // namespace trv::test
