#include "Service/messaging/sms/codec/pdu.h"

#include "Service/messaging/sms/codec/alphabet.h"
#include "debuglog/log.h"
#include "platform/text.h"

namespace trv {
namespace {

constexpr size_t kMaxAddressOctets = 10;
constexpr std::string_view kHexDigits = "0123456789ABCDEF";

/// Reads octets from hexadecimal text. After the first one that is not there, all are zero and Ok() is false;
/// Error() then names the field that it belonged to.
class OctetReader {
public:
    OctetReader(const char* parser, std::string_view text) : parser(parser), m_text(text) {}

    /// The field that the reads from here on belong to.
    void Field(const char* name) { m_field = name; }

    uint8_t Octet() {
        Require(m_text.size() >= 2 && m_text.substr(0, 2).find_first_not_of(kHexDigits) == m_text.npos);
        if (!m_ok)
            return 0;
        const int octet = HexDigitValue(m_text[0]) << 4 | HexDigitValue(m_text[1]);
        m_text.remove_prefix(2);
        return static_cast<uint8_t>(octet);
    }

    Bytes Octets(size_t count) {
        Bytes octets(count);
        for (uint8_t& octet : octets)
            octet = Octet();
        return octets;
    }

    /// The first failure stays. Without a reason of its own it is that the current field cannot be read.
    bool Require(bool condition, const char* reason = nullptr) {
        if (m_ok && !condition) {
            m_ok = false;
            m_failedField = m_field;
            m_reason = reason;
        }
        return m_ok;
    }
    bool Ok() const { return m_ok; }
    std::string Error() const {
        if (m_ok)
            return {};
        return m_reason ? m_reason : std::string{"cannot read "} + m_failedField;
    }

    /// The function under whose name the fields are logged.
    const char* const parser;

private:
    std::string_view m_text;
    const char* m_field = "the PDU";
    bool m_ok = true;
    const char* m_failedField = nullptr;
    const char* m_reason = nullptr;
};

ParsedPdu Failed(std::string reason) {
    ParsedPdu failed;
    failed.error = std::move(reason);
    return failed;
}

/// In reading order: the first of each pair is the low nibble.
std::string SemiOctets(ByteView octets) {
    std::string digits;
    for (const uint8_t octet : octets)
        digits += {kHexDigits[octet & 0x0F], kHexDigits[octet >> 4]};
    return digits;
}

std::string Digits(ByteView octets) {
    const std::string digits = SemiOctets(octets);
    return digits.substr(0, digits.find('F'));
}

CPdu::TimeStamp ParseTimeStamp(OctetReader& in, const char* name) {
    in.Field(name);
    CPdu::TimeStamp stamp;
    for (uint8_t& field : stamp) {
        const uint8_t octet = in.Octet();
        field = static_cast<uint8_t>(octet << 4 | octet >> 4);
    }
    return stamp;
}

std::string Shown(const CPdu::TimeStamp& t) {
    return Format("%.2x-%.2x-%.2x %.2x:%.2x:%.2x", t[0], t[1], t[2], t[3], t[4], t[5]);
}

void ParseServiceCenterAddress(OctetReader& in, CPdu& pdu) {
    in.Field("the service-centre address");
    const size_t length = in.Octet();
    if (length == 0 || !in.Require(length - 1 <= kMaxAddressOctets))
        return;
    in.Octet();
    pdu.serviceCenter = Digits(in.Octets(length - 1));
    LOG_INFO("ServiceCenter: %s", pdu.serviceCenter);
}

/// TP-OA, TP-DA or TP-RA, as `field` says.
void ParseAddress(OctetReader& in, const char* field, CPdu& pdu) {
    enum TypeOfNumber { kUnknown = 0, kInternational = 1, kNational = 2, kAlphanumeric = 5 };
    in.Field(field);
    const size_t semiOctets = in.Octet();
    const uint8_t type = in.Octet();
    const int typeOfNumber = type >> 4 & 7;
    LOG_INFO("Numbering plan 0x%X, Type of number 0x%X", type & 0x0F, typeOfNumber);
    if (!in.Require(semiOctets <= 2 * kMaxAddressOctets))
        return;
    const Bytes octets = in.Octets((semiOctets + 1) / 2);
    pdu.addressField = SemiOctets(octets);
    switch (typeOfNumber) {
    case kUnknown:
    case kNational:
        pdu.address = Digits(octets);
        break;
    case kInternational:
        pdu.address = '+' + Digits(octets);
        break;
    case kAlphanumeric:
        pdu.address = UnpackSeptets(octets, semiOctets * 4 / 7, 0);
        break;
    default:
        pdu.address = "Unkown";
        LOG_INFO("Unknown type of number");
    }
}

void ParseProtocolIdentifier(OctetReader& in) {
    constexpr const char* kNames[] = {"PID_SHORT_MESSAGE", "PID_TELEX", "PID_GROUP3_TELEFAX",
                                      "PID_GROUP4_TELEFAX"};
    in.Field("TP-PID");
    if (const uint8_t identifier = in.Octet(); identifier < std::size(kNames))
        LOG_AS(in.parser, log::kInfo, "%s", kNames[identifier]);
    else
        LOG_AS(in.parser, log::kError, "Error, unknown protocol id (0x%X)", identifier);
}

void ParseDataCoding(OctetReader& in, CPdu& pdu) {
    in.Field("TP-DCS");
    const uint8_t scheme = in.Octet();
    const int group = scheme >> 4;
    int alphabet = 0;
    if (group <= 0x7) {  // General data coding, with or without automatic deletion.
        alphabet = scheme >> 2 & 3;
        if (scheme & 0x10)
            pdu.messageClass = scheme & 3;
    } else if (group == 0xE) {  // Message waiting, in UCS-2.
        alphabet = 2;
    } else if (group == 0xF) {
        alphabet = scheme >> 2 & 1;
        pdu.messageClass = scheme & 3;
        LOG_AS(in.parser, log::kInfo, "%s",
               alphabet ? "8-bit data coding in the User Data" : "7 bit data coding in the User Data");
    } else {
        LOG_AS(in.parser, log::kError, "DataCoding unknown (0x%x)", scheme >> 2 & 3);
    }

    // TS 23.038 has a receiver take every reserved coding for the default alphabet.
    constexpr const char* kAlphabets[] = {"AlphabetIndication 7 bit ", "AlphabetIndication 8 bit ",
                                          "AlphabetIndication 16 bit "};
    if (alphabet == 3) {
        LOG_AS(in.parser, log::kError, "AlphabetIndication unknown (0x%x) ", alphabet);
    } else {
        pdu.alphabet = static_cast<SmsAlphabet>(alphabet);
        LOG_AS(in.parser, log::kInfo, "%s", kAlphabets[alphabet]);
    }
    constexpr const char* kClasses[] = {"message class 0", "message class 1, Mobile Equipment",
                                        "message class 2, SIM specific ",
                                        "message class 3, Terminate Equipment"};
    LOG_AS(in.parser, log::kInfo, "%s", pdu.messageClass ? kClasses[*pdu.messageClass] : "No message class");
}

/// A part that could never be joined counts as a message of its own, to be read and deleted alone.
void TakeConcatenation(const char* parser, ByteView value, CPdu& pdu) {
    if (value.size() < 3)
        return;
    LOG_AS(parser, log::kInfo, "Found concatenated message");
    const Concatenation part{value[0], value[1], value[2]};
    if (part.sequence >= 1 && part.sequence <= part.total && part.total <= kMaxSmsParts) {
        pdu.concatenation = part;
        pdu.indexWord |= kSmsConcatenated;
    }
}

void ParseUDH(ByteView header, CPdu& pdu) {
    while (header.size() >= 2 && header[1] <= header.size() - 2) {
        const uint8_t identifier = header[0];
        const ByteView value = header.subspan(2, header[1]);
        if (identifier == kConcatenationElement)
            TakeConcatenation(__func__, value, pdu);
        else if (identifier == kSingleShiftElement)
            pdu.turkishShift |= !value.empty() && value[0] == kTurkishLanguage;
        else if (identifier != kLockingShiftElement)
            LOG_TRACE("Unknown UDHIE in sms: %X%X", identifier >> 4, identifier & 0x0F);
        header = header.subspan(2 + value.size());
    }
}

/// `header` includes its length octet, and is empty when there is none.
void ParseSeptets(const OctetReader& in, ByteView header, ByteView body, size_t septets, CPdu& pdu) {
    if (!header.empty()) {
        LOG_AS(in.parser, log::kInfo, "%d fillbits", FillBits(header.size()));
        ParseUDH(header.subspan(1), pdu);
    }
    pdu.text = UnpackSeptetsWide(body, septets, FillBits(header.size()), pdu.turkishShift);
    LOG_AS(in.parser, log::kInfo, "Message length %d bytes", septets);
    if (!pdu.turkishShift)
        LOG_AS(in.parser, log::kInfo, "SMS Message: %s", ToEightBits(pdu.text));
}

void ParseOctets(const OctetReader& in, ByteView header, ByteView body, CPdu& pdu) {
    if (header.size() > 5 && header[1] == kConcatenationElement)
        TakeConcatenation(in.parser, header.subspan(3), pdu);
    if (pdu.alphabet == SmsAlphabet::Data8) {
        LOG_AS(in.parser, log::kInfo, "Message length %d byte", body.size());
        LOG_AS(in.parser, log::kInfo, "SMS Message: %s", AsText(body));
        pdu.text = FromAnsi(AsText(body));
    } else {
        LOG_AS(in.parser, log::kInfo, "Message length %d bytes", body.size());
        for (size_t i = 0; i + 1 < body.size(); i += 2)
            pdu.text += static_cast<char16_t>(body[i] << 8 | body[i + 1]);
    }
    // Clients get NUL-terminated texts: what followed a NUL would be taken for the next record.
    pdu.text.resize(std::min(pdu.text.size(), pdu.text.find(u'\0')));
}

void ParseUserData(OctetReader& in, uint8_t firstOctet, CPdu& pdu) {
    in.Field("TP-UDL");
    const size_t length = in.Octet();
    LOG_AS(in.parser, log::kInfo, "SMS Data length: %d", length);
    const bool inSeptets = pdu.alphabet == SmsAlphabet::Gsm7;
    in.Field("TP-UD");
    const Bytes data = in.Octets(inSeptets ? (length * 7 + 7) / 8 : length);
    const bool hasHeader = firstOctet & kPduHasHeader;
    in.Field("TP-UDHL");
    if (!in.Require(!hasHeader || !data.empty()))
        return;
    const size_t headerOctets = hasHeader ? data[0] + 1 : 0;
    const size_t headerLength = inSeptets ? HeaderSeptets(headerOctets) : headerOctets;
    in.Field("TP-UDH");
    if (!in.Require(headerLength <= length))
        return;
    const ByteView header = ByteView{data}.first(headerOctets);
    const ByteView body = ByteView{data}.subspan(headerOctets);
    if (inSeptets)
        ParseSeptets(in, header, body, length - headerLength, pdu);
    else
        ParseOctets(in, header, body, pdu);
}

/// Fails the reader unless the PDU is of the type that `pdu` has.
uint8_t ParseFirstOctet(OctetReader& in, CPdu& pdu) {
    constexpr const char* kReceived[] = {"Message type SMS-DELIVER recived", "Message type SMS-SUBMIT recived",
                                         "Message type SMS-STATUS-REPORT recived"};
    constexpr const char* kNotOfType[] = {"not an SMS-DELIVER", "not an SMS-SUBMIT",
                                          "not an SMS-STATUS-REPORT"};
    in.Field("the first octet");
    const uint8_t octet = in.Octet();
    if (in.Require(static_cast<PduType>(octet & 3) == pdu.type, kNotOfType[static_cast<int>(pdu.type)])) {
        LOG_AS(in.parser, log::kInfo, "%s", kReceived[octet & 3]);
        pdu.replyPath = octet & kPduReplyPath;
        if (pdu.replyPath)
            LOG_AS(in.parser, log::kInfo, "Message has reply path");
    }
    return octet;
}

void ParseAddressAndCoding(OctetReader& in, const char* field, CPdu& pdu) {
    ParseAddress(in, field, pdu);
    LOG_AS(in.parser, log::kInfo, "Sent from: %s", pdu.address);
    ParseProtocolIdentifier(in);
    ParseDataCoding(in, pdu);
}

void ParseServiceCenterTime(OctetReader& in, CPdu& pdu) {
    pdu.timeStamp = ParseTimeStamp(in, "TP-SCTS");
    LOG_AS(in.parser, log::kInfo, "ServiceCenterTimeStamp: %s", Shown(pdu.timeStamp));
}

/// The frame of every PDU. `fields` reads what follows the first octet, which it is given.
template <class Fields>
ParsedPdu Parse(const char* parser, PduType type, const CPduEntry& entry, Fields fields) {
    CPdu pdu{.type = type, .indexWord = entry.indexWord, .messageStatus = entry.status};
    OctetReader in{parser, entry.text};
    if (type != PduType::StatusReport)
        ParseServiceCenterAddress(in, pdu);
    const uint8_t firstOctet = ParseFirstOctet(in, pdu);
    if (in.Ok())
        fields(in, firstOctet, pdu);
    if (in.Ok())
        return pdu;
    LOG_AS(parser, log::kError, "Parsing of PDU has failed");
    return Failed(in.Error());
}

void ParseDeliverFields(OctetReader& in, uint8_t firstOctet, CPdu& pdu) {
    ParseAddressAndCoding(in, "TP-OA", pdu);
    ParseServiceCenterTime(in, pdu);
    ParseUserData(in, firstOctet, pdu);
}

void ParseSubmitFields(OctetReader& in, uint8_t firstOctet, CPdu& pdu) {
    constexpr size_t kValidityOctets[] = {0, 7, 1, 7};  // By TP-VPF: none, enhanced, relative, absolute.
    in.Field("TP-MR");
    pdu.messageReference = in.Octet();
    ParseAddressAndCoding(in, "TP-DA", pdu);
    in.Field("TP-VP");
    in.Octets(kValidityOctets[firstOctet >> 3 & 3]);
    ParseUserData(in, firstOctet, pdu);
}

void ParseStatusFields(OctetReader& in, uint8_t /*firstOctet*/, CPdu& pdu) {
    in.Field("TP-MR");
    pdu.messageReference = in.Octet();
    LOG_AS(in.parser, log::kInfo, "Message reference: %d", pdu.messageReference);
    ParseAddress(in, "TP-RA", pdu);
    LOG_AS(in.parser, log::kInfo, "Recipient Address: %s", pdu.address);
    ParseServiceCenterTime(in, pdu);
    const CPdu::TimeStamp dischargeTime = ParseTimeStamp(in, "TP-DT");
    LOG_AS(in.parser, log::kInfo, "Discharge Time: %s", Shown(dischargeTime));
    in.Field("TP-ST");
    pdu.status = in.Octet();
    if (in.Ok())
        OutputStatus(pdu.status);
}

}  // namespace

bool CPdu::IsSiblingOf(const CPdu& other) const {
    return concatenation && other.concatenation && type == other.type && address == other.address &&
           addressField == other.addressField && concatenation->reference == other.concatenation->reference &&
           concatenation->total == other.concatenation->total;
}

PduType GetMessageType(const CPduEntry& entry) {
    constexpr const char* kTypes[] = {"Message type SMS-DELIVER", "Message type SMS-SUBMIT",
                                      "Message type SMS-STATUS_REPORT"};
    OctetReader in{__func__, entry.text};
    in.Octets(in.Octet());
    const size_t type = in.Octet() & 3;
    if (!in.Require(type < std::size(kTypes))) {
        LOG_WARNING("Unkown message type");
        return PduType::Unknown;
    }
    LOG_INFO("%s", kTypes[type]);
    return static_cast<PduType>(type);
}

ParsedPdu ParseDeliverPdu(const CPduEntry& entry) {
    return Parse(__func__, PduType::Deliver, entry, ParseDeliverFields);
}

ParsedPdu ParseSubmitPdu(const CPduEntry& entry) {
    return Parse(__func__, PduType::Submit, entry, ParseSubmitFields);
}

ParsedPdu ParseStatusPdu(std::string_view text) {
    return Parse(__func__, PduType::StatusReport, {std::string{text}}, ParseStatusFields);
}

ParsedPdu ParseStoredPdu(const CPduEntry& entry) {
    switch (GetMessageType(entry)) {
    case PduType::Deliver:
        return ParseDeliverPdu(entry);
    case PduType::Submit:
        return ParseSubmitPdu(entry);
    default:
        LOG_ERROR("Wrong type of PDU");
        return Failed("neither an SMS-DELIVER nor an SMS-SUBMIT");
    }
}

ParsedPdu ParseStoredPdu(const CSmsMessageList& listing, uint32_t indexWord) {
    for (const CPduEntry& entry : listing) {
        if (entry.indexWord == SmsEntryOf(indexWord))
            return ParseStoredPdu(entry);
    }
    return Failed("not in the listing");
}

}  // namespace trv
