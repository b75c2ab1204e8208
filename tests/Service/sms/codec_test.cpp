// The PDUs here are put together by hand from 3GPP TS 23.040 and 23.038, with a space between the fields.

#include <gtest/gtest.h>

#include <algorithm>

#include "Service/messaging/sms/codec/alphabet.h"
#include "Service/messaging/sms/codec/incoming_message.h"
#include "Service/messaging/sms/codec/outgoing_message.h"
#include "platform/format.h"
#include "platform/text.h"

namespace trv {
namespace {

std::string Tight(std::string text) {
    std::erase(text, ' ');
    return text;
}

/// From +12345 at 2021-03-04 05:06:07. `data` starts at TP-UDL.
CPduEntry Deliver(const std::string& firstOctet, const std::string& coding, const std::string& data) {
    return {Tight("00" + firstOctet + "05912143F5 00" + coding + "12304050607000" + data), 0, 1, kSmsOnSim | 7};
}

std::u16string Times(size_t count, std::u16string_view piece) {
    std::u16string text;
    while (count-- > 0)
        text += piece;
    return text;
}

std::vector<CPduEntry> Pdus(std::u16string_view text, const SmsEnvelope& envelope = {"1"}) {
    uint8_t lastReference = 0x41;
    COutgoingMessageEx message{lastReference};
    return message.CreatePDUs(envelope, text) ? message.Pdus() : std::vector<CPduEntry>{};
}

TEST(SmsParser, ReadsEveryFieldOfADeliverPdu) {
    const auto pdu = ParseStoredPdu(
        {Tight("07 91 6407058099F9 84 0B 91 6407214365F7 00 12 12304050607080 05 E8329BFD06"), 24, 1, 9});
    ASSERT_TRUE(pdu);
    EXPECT_EQ(pdu->serviceCenter, "46705008999");
    EXPECT_EQ(pdu->address, "+46701234567");
    EXPECT_TRUE(pdu->replyPath);
    EXPECT_EQ(pdu->GetMessageClass(), 2);
    EXPECT_EQ(pdu->timeStamp, (CPdu::TimeStamp{0x21, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}));
    EXPECT_EQ(pdu->text, u"hello");
    EXPECT_EQ(pdu->messageStatus, 1);
    EXPECT_EQ(pdu->indexWord, 9u);
}

TEST(SmsParser, ReadsEachTypeOfAddress) {
    for (const auto& [field, address] : {std::pair{"04 81 2143", "1234"},
                                         {"03 A1 21F3", "123"},
                                         {"14 91 10325476981032547698", "+01234567890123456789"},
                                         {"0E D0 4F78591EA6BFE5", "Operator"},
                                         {"03 B1 21F3", "Unkown"}}) {
        const auto pdu =
            ParseDeliverPdu({Tight(std::string{"00 04"} + field + "00 00 12304050607000 02 C834")});
        ASSERT_TRUE(pdu) << field;
        EXPECT_EQ(pdu->address, address);
        EXPECT_EQ(pdu->text, u"Hi") << field;
    }
}

TEST(SmsParser, DecodesTheTextAsItsCodingSchemeSays) {
    struct Case {
        const char* coding;
        const char* data;
        std::u16string_view text;
        int messageClass = 1;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"00", "00", u""},
             {"00", "04 1BD4A60C", u"{€"},
             {"00", "02 9B20", u"?"},  // No such escape.
             {"00", "02 9B39", u"?"},  // A Turkish letter without the shift.
             {"00", "04 900A600F", u"ΔΩ@ä"},
             {"10", "02 C834", u"Hi", 0},
             {"F0", "02 C834", u"Hi", 0},
             {"F7", "02 48E1", u"Há", 3},
             {"04", "03 480069", u"H"},
             {"08", "06 0416D83DDE00", u"Ж😀"},
             {"5A", "02 0416", u"Ж", 2},  // Marked for deletion.
             {"E0", "02 0416", u"Ж"},     // Message waiting.
             {"C8", "02 C834", u"Hi"},
             {"0C", "02 C834", u"Hi"},  // Reserved.
             {"98", "02 C834", u"Hi"},
         }) {
        const auto pdu = ParseDeliverPdu(Deliver("04", c.coding, c.data));
        ASSERT_TRUE(pdu) << c.coding << c.data;
        EXPECT_EQ(ToUtf8(pdu->text), ToUtf8(c.text)) << c.coding << c.data;
        EXPECT_EQ(pdu->GetMessageClass(), c.messageClass) << c.coding;
    }
}

TEST(SmsParser, FindsTheTextAndThePartBehindAHeader) {
    struct Case {
        const char* coding;
        const char* data;
        std::u16string_view text;
        int sequence;  ///< 0 for a message of its own.
    };
    for (const Case& c : std::initializer_list<Case>{
             {"00", "0C 05 0003FF0302 D06536FB0D", u"hello", 2},
             {"00", "09 03 240101 D8CC3728", u"ş{", 0},
             {"00", "0F 08 0003FF0303 240101 6033DFA000", u"ş{", 3},
             {"00", "07 03 250101 40A601", u"Hi", 0},
             {"00", "0A 06 080400FF0302 C834", u"Hi", 0},  // A 16-bit reference.
             {"04", "08 05 0003FF0301 4869", u"Hi", 1},
             {"08", "08 05 0003FF0302 0416", u"Ж", 2},
             {"00", "09 05 0003FF0300 9069", u"Hi", 0},  // Parts that could never be joined.
             {"00", "09 05 0003FF0304 9069", u"Hi", 0},
             {"08", "08 05 0003FF0B01 0416", u"Ж", 0},
             {"00", "09 05 0009FF0301 9069", u"Hi", 0},  // An element longer than the header.
         }) {
        const auto pdu = ParseDeliverPdu(Deliver("44", c.coding, c.data));
        ASSERT_TRUE(pdu) << c.data;
        EXPECT_EQ(ToUtf8(pdu->text), ToUtf8(c.text)) << c.data;
        EXPECT_EQ(pdu->IsConcatenated() ? pdu->concatenation->sequence : 0, c.sequence) << c.data;
        EXPECT_EQ(pdu->indexWord, c.sequence ? 0x81000007 : 0x80000007) << c.data;
    }
}

TEST(SmsParser, ReadsAStoredSubmitWithEachKindOfValidity) {
    for (const char* text :
         {"00 01 2A 0281 21 00 00 02 C834", "00 11 2A 0281 21 00 00 A7 02 C834",
          "00 09 2A 0281 21 00 00 01020304050607 02 C834", "00 19 2A 0281 21 00 00 12304050607000 02 C834"}) {
        const auto pdu = ParseStoredPdu({Tight(text)});
        ASSERT_TRUE(pdu) << text;
        EXPECT_EQ(pdu->messageReference, 42);
        EXPECT_EQ(pdu->address, "12");
        EXPECT_EQ(pdu->text, u"Hi") << text;
    }
}

TEST(SmsParser, ReadsAStatusReportWhichIsNoStoredMessage) {
    const std::string report = Tight("06 2A 05912143F5 12304050607000 12304050608000 46");
    const auto pdu = ParseStatusPdu(report);
    ASSERT_TRUE(pdu);
    EXPECT_EQ(pdu->messageReference, 42);
    EXPECT_EQ(pdu->status, 0x46);
    EXPECT_FALSE(ParseStatusPdu(report.substr(0, report.size() - 1)));
    EXPECT_FALSE(ParseStoredPdu({"00" + report}));
}

TEST(SmsParser, RefusesWhatIsCutShortOrDoesNotFit) {
    const CPduEntry whole = Deliver("44", "00", "0C 05 0003FF0302 D06536FB0D");
    for (size_t size = 0; size < whole.text.size(); ++size)
        EXPECT_FALSE(ParseStoredPdu({whole.text.substr(0, size)})) << size;
    for (const auto& [entry, error] : {
             std::pair{Deliver("04", "00", "02 c834"), "cannot read TP-UD"},
             {Deliver("01", "00", "02 C834"), "not an SMS-DELIVER"},
             {Deliver("44", "00", "00"), "cannot read TP-UDHL"},  // A header, but no user data to hold it.
             {Deliver("44", "08", "00"), "cannot read TP-UDHL"},
             {Deliver("44", "00", "06 05 0003FF0302"), "cannot read TP-UDH"},  // It takes seven septets.
             {Deliver("44", "08", "04 FF 000300"), "cannot read TP-UDH"},
             {CPduEntry{Tight("00 04 15 81 1111111111111111111111 00 00 12304050607000 00")},
              "cannot read TP-OA"},
             {CPduEntry{Tight("0C 81 1111111111111111111111 04 0281 21 00 00 12304050607000 00")},
              "cannot read the service-centre address"},
         }) {
        const ParsedPdu pdu = ParseDeliverPdu(entry);
        EXPECT_FALSE(pdu) << entry.text;
        EXPECT_EQ(pdu.error, error) << entry.text;
    }
    EXPECT_EQ(ParseStoredPdu({"00" + Tight("06 2A 05912143F5 12304050607000 12304050608000 46")}).error,
              "neither an SMS-DELIVER nor an SMS-SUBMIT");
}

TEST(SmsParser, NamesTheFieldThatEndsTooSoon) {
    struct Field {
        const char* octets;
        const char* name;
    };
    // Each PDU is cut at the start of each field, one character into it and one character before its end.
    const auto cutEachField = [](const std::vector<Field>& fields, auto parse) {
        std::string whole;
        for (const auto& [octets, name] : fields) {
            const std::string field = Tight(octets);
            for (const size_t size : {size_t{0}, size_t{1}, field.size() - 1}) {
                const ParsedPdu pdu = parse(whole + field.substr(0, size));
                EXPECT_FALSE(pdu) << whole << " " << size;
                EXPECT_EQ(pdu.error, std::string{"cannot read "} + name) << whole << " " << size;
            }
            whole += field;
        }
        const ParsedPdu pdu = parse(whole);
        EXPECT_TRUE(pdu) << whole;
        EXPECT_EQ(pdu.error, "") << whole;
    };
    const auto stored = [](ParsedPdu (*parse)(const CPduEntry&)) {
        return [parse](const std::string& text) { return parse({text}); };
    };
    cutEachField({{"04 91 2143F5", "the service-centre address"},
                  {"44", "the first octet"},
                  {"05 91 2143F5", "TP-OA"},
                  {"00", "TP-PID"},
                  {"00", "TP-DCS"},
                  {"12304050607000", "TP-SCTS"},
                  {"0C", "TP-UDL"},
                  {"05 0003FF0302 D06536FB0D", "TP-UD"}},
                 stored(ParseDeliverPdu));
    cutEachField({{"00", "the service-centre address"},
                  {"11", "the first octet"},
                  {"2A", "TP-MR"},
                  {"02 81 21", "TP-DA"},
                  {"00", "TP-PID"},
                  {"08", "TP-DCS"},
                  {"A7", "TP-VP"},
                  {"04", "TP-UDL"},
                  {"0048 0069", "TP-UD"}},
                 stored(ParseSubmitPdu));
    cutEachField({{"06", "the first octet"},
                  {"2A", "TP-MR"},
                  {"05 91 2143F5", "TP-RA"},
                  {"12304050607000", "TP-SCTS"},
                  {"12304050608000", "TP-DT"},
                  {"46", "TP-ST"}},
                 [](const std::string& text) { return ParseStatusPdu(text); });
}

TEST(SmsAlphabet, EachCharacterIsPackedAsItsTableSaysOrAsAQuestionMark) {
    std::u16string characters = u"€ΔΩ";
    for (char16_t character = 0; character <= 0xFF; ++character)
        characters += character;
    size_t none = 0;
    for (const char16_t character : characters) {
        const size_t septets = SeptetsOf(character);
        const PackedSeptets packed = PackSeptetsWide({&character, 1}, 0);
        EXPECT_EQ(packed.count, std::max<size_t>(septets, 1)) << int{character};
        const std::u16string back = UnpackSeptetsWide(packed.octets, packed.count, 0, true);
        EXPECT_EQ(back, septets ? std::u16string{character} : u"?") << int{character};
        none += septets == 0;
    }
    // The controls but LF, CR and form feed; '`' and 0x7F; the 32 codes from 0x80 to 0x9F; and the letters and
    // signs of Latin-1 but the 29 of the default alphabet and 'ç'.
    EXPECT_EQ(none, 29u + 2 + 32 + (96 - 30));
    for (const auto& [character, septets] : {std::pair{u'@', 1u},
                                             {u'\n', 1u},
                                             {u'\f', 2u},
                                             {u'^', 2u},
                                             {u'ç', 2u},
                                             {u'Ç', 1u},
                                             {u'¤', 1u},
                                             {u'`', 0u}})
        EXPECT_EQ(SeptetsOf(character), septets) << int{character};
}

TEST(SmsSubmit, WritesTheEnvelope) {
    struct Case {
        SmsEnvelope envelope;
        const char* pdu;
        int length;
    };
    for (const Case& c : std::initializer_list<Case>{
             {{"7"}, "00 11 05 0181F7 00 11 00 02 C834", 11},
             {{"+4670", "+12345", 167, true}, "04912143F5 31 05 04916407 00 11 A7 02 C834", 12},
             {{"123", "12345", 255, false, true}, "04812143F5 91 05 038121F3 00 11 FF 02 C834", 12},
         }) {
        const CPduEntry pdu = Pdus(u"Hi", c.envelope).at(0);
        EXPECT_EQ(pdu.text, Tight(c.pdu));
        EXPECT_EQ(pdu.length, c.length) << c.pdu;
    }
    for (const char* number : {"+", "1+2", "12\x1A", "1\r\nAT", "123456789012345678901"}) {
        EXPECT_TRUE(Pdus(u"Hi", {number}).empty()) << number;
        EXPECT_TRUE(Pdus(u"Hi", {"1", number}).empty()) << number;
    }
}

TEST(SmsSubmit, ChoosesACodingThatCarriesEveryCharacter) {
    struct Case {
        std::u16string text;
        const char* lastPdu;
    };
    for (const Case& c : std::initializer_list<Case>{
             {u"", "11 050181F100 11 00 00"},
             {u"{€", "11 050181F100 11 00 04 1BD4A60C"},
             {u"ş{", "51 050181F100 11 00 09 03240101 D8CC3728"},
             {u"á€`", "11 050181F100 19 00 06 00E120AC0060"},
             {u"AЖ", "11 050181F100 19 00 04 00410416"},
             {u"`", "11 050181F100 19 00 02 0060"},
             {u"şá", "11 050181F100 19 00 04 015F00E1"},
             {Times(153 + 9, u"a"), "51 050181F100 11 00 10 050003420202 C2E170381C0E87C3"},
             {Times(2 * 149, u"a") + u"ş{", "51 050181F100 11 00 0F 080003420303240101 6033DFA000"},
             {Times(2 * 67, u"a") + u"ë", "51 050181F100 19 00 08 050003420303 00EB"},
             {Times(2 * 67, u"a") + u"Ж", "51 050181F100 19 00 08 050003420303 0416"},
         }) {
        const std::vector<CPduEntry> pdus = Pdus(c.text);
        ASSERT_FALSE(pdus.empty()) << c.lastPdu;
        EXPECT_EQ(pdus.back().text, "00" + Tight(c.lastPdu));
    }
}

TEST(SmsSubmit, WritesEightBitDataAsItsBytes) {
    const auto pdu = [](Concatenation part) {
        return ConstructSubmitPdu({"7"}, u"á€", {SmsAlphabet::Data8}, part).value().text;
    };
    EXPECT_EQ(pdu({}), Tight("00 11 05 0181F7 00 15 00 02 E180"));
    EXPECT_EQ(pdu({7, 2, 1}), Tight("00 51 05 0181F7 00 15 00 08 050003070201 E180"));
}

TEST(SmsSubmit, CutsBetweenCharactersAndJoinsInAnyOrder) {
    struct Case {
        std::u16string text;
        std::vector<size_t> parts;  ///< UTF-16 units in each.
    };
    for (const Case& c : std::initializer_list<Case>{
             {Times(160, u"a"), {160}},
             {Times(161, u"a"), {153, 8}},
             {Times(159, u"a") + u"{", {153, 7}},
             {Times(152, u"a") + u"[0123456789", {152, 11}},
             {Times(153, u"a") + u"ç", {154}},
             {Times(154, u"a") + u"ç", {149, 6}},
             {Times(70, u"ô"), {70}},
             {Times(71, u"ô"), {67, 4}},
             {Times(35, u"😀"), {70}},
             {Times(36, u"😀"), {66, 6}},
             {Times(153, u"0123456789"), std::vector<size_t>(10, 153)},
             {Times(1531, u"a"), {}},
         }) {
        std::vector<CPdu> parts;
        std::vector<size_t> sizes;
        for (const CPduEntry& entry : Pdus(c.text)) {
            parts.push_back(ParseSubmitPdu(entry).value());
            sizes.push_back(parts.back().text.size());
        }
        ASSERT_EQ(sizes, c.parts) << ToUtf8(c.text);
        if (parts.empty())
            continue;
        CIncomingMessage message{parts.back()};
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            EXPECT_FALSE(message.IsComplete());
            message.Add(parts[i]);
        }
        EXPECT_TRUE(message.IsComplete());
        EXPECT_EQ(ToUtf8(message.Join().text), ToUtf8(c.text));
    }
}

TEST(SmsSubmit, GivesEachLongMessageTheNextReference) {
    uint8_t lastReference = 254;
    for (const int expected : {255, 1, 2}) {
        EXPECT_TRUE(COutgoingMessageEx{lastReference}.CreatePDUs({"1"}, u"short"));
        COutgoingMessageEx message{lastReference};
        ASSERT_TRUE(message.CreatePDUs({"1"}, Times(161, u"a")));
        EXPECT_EQ(ParseSubmitPdu(message.Pdus().at(1)).value().concatenation.value().reference, expected);
    }
}

TEST(SmsSubmit, RoundsTheValidityDown) {
    for (const auto& [seconds, octet] : {std::pair<uint32_t, int>{100, 0},
                                         {3600, 11},
                                         {43199, 142},
                                         {43200, 143},
                                         {64800, 155},
                                         {86400, 167},
                                         {604800, 173},
                                         {2592000, 196},
                                         {3024000, 197},
                                         {38102399, 254},
                                         {0xFFFFFFFF, 255}})
        EXPECT_EQ(ValidityOctet(seconds), octet) << seconds;
}

TEST(SmsJoining, TakesOnlyItsOwnPartsAndMarksTheMissingOnes) {
    const auto part = [](const char* place) {
        return ParseDeliverPdu(Deliver("44", "00", std::string{"09 05 0003"} + place + "9069")).value();
    };
    CIncomingMessage message{part("000303")};
    message.Add(part("000301"));
    message.Add(part("000301"));
    EXPECT_FALSE(message.IsComplete());
    EXPECT_EQ(message.Join().text, u"Hi ... Hi");

    EXPECT_TRUE(message.Accepts(part("000302")));
    EXPECT_FALSE(message.Accepts(part("010302")));
    EXPECT_FALSE(message.Accepts(part("000402")));
    for (const char* other : {"00 04 05912143F5 00 00 12304050607000 02 C834",
                              "00 44 05912143F6 00 00 12304050607000 09 050003000302 9069",
                              "00 41 05 05912143F5 00 00 09 050003000302 9069"})
        EXPECT_FALSE(message.Accepts(ParseStoredPdu({Tight(other)}).value())) << other;
}

TEST(SmsJoining, HoldsTenPartsOfAnyLength) {
    // Longer parts than a network sends: 240 octets of 8-bit data behind each header.
    const std::string body(480, '7');
    const auto part = [&](int sequence) {
        return ParseDeliverPdu(Deliver("44", "04", Format("F6 050003010A%02X", sequence) + body)).value();
    };
    CIncomingMessage message{part(10)};
    for (int sequence = 1; sequence < 10; ++sequence)
        message.Add(part(sequence));
    EXPECT_TRUE(message.IsComplete());
    EXPECT_EQ(message.Join().text, std::u16string(2400, u'w'));
}

TEST(SmsJoining, TellsStoredMessagesWithOneReferenceApart) {
    CSmsMessageList listing;
    for (const char* sequence : {"01", "01", "02", "02", "01", "01"}) {
        listing.push_back(Deliver("44", "00", std::string{"09 05 0003 0002"} + sequence + "9069"));
        listing.back().indexWord = static_cast<uint32_t>(kSmsOnSim | listing.size());
    }
    for (const auto& [asked, expected] : {std::pair<uint32_t, std::vector<uint32_t>>{1, {1, 3}},
                                          {3, {1, 3}},
                                          {2, {2, 4}},
                                          {4, {2, 4}},
                                          {5, {5}},
                                          {6, {6}}}) {
        std::vector<uint32_t> found;
        for (const CPdu& part : PartsOfMessage(ParseStoredPdu(listing, kSmsOnSim | asked).value(), listing))
            found.push_back(SmsIndexOf(part.indexWord));
        EXPECT_EQ(found, expected) << asked;
    }
}

}  // namespace
}  // namespace trv
