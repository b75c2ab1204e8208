#include "Service/messaging/sms/codec/submit.h"

#include "Service/messaging/sms/codec/alphabet.h"
#include "debuglog/log.h"
#include "platform/text.h"

namespace trv {
namespace {

constexpr size_t kMaxDigits = 20;
constexpr uint8_t kSubmitWithRelativeValidity = 0x11;
constexpr uint8_t kStatusReportRequest = 0x20;
constexpr uint8_t kMessageReference = 5;  // The module puts its own in.
constexpr uint8_t kClass1 = 0x11;

std::string Hex(size_t octet) {
    return Format("%02X", octet);
}

std::string_view DigitsOf(std::string_view number) {
    return number.substr(number.starts_with('+') ? 1 : 0);
}

/// The type octet and the digits in swapped pairs.
std::string AddressValue(std::string_view number) {
    std::string text = number.starts_with('+') ? "91" : "81";
    const std::string_view digits = DigitsOf(number);
    for (size_t i = 0; i < digits.size(); i += 2)
        text += {i + 1 < digits.size() ? digits[i + 1] : 'F', digits[i]};
    return text;
}

std::string ServiceCenterAddress(std::string_view number) {
    const std::string value = number.empty() ? "" : AddressValue(number);
    return Hex(value.size() / 2) + value;
}

/// With its length octet; empty when the message needs none.
Bytes UserDataHeader(SmsCoding coding, Concatenation part) {
    const Bytes concatenation{kConcatenationElement, 3, part.reference, part.total, part.sequence};
    Bytes header = part.total > 1 ? concatenation : Bytes{};
    if (coding.turkishShift) {
        for (const uint8_t octet : {kSingleShiftElement, uint8_t{1}, kTurkishLanguage})
            header.push_back(octet);
    }
    if (!header.empty())
        header.insert(header.begin(), static_cast<uint8_t>(header.size()));
    return header;
}

struct UserData {
    size_t headerLength;  ///< Both lengths count what TP-UDL counts: septets or octets.
    size_t bodyLength;
    std::string body;
};

UserData Encode(std::u16string_view body, SmsAlphabet alphabet, size_t headerOctets) {
    if (alphabet == SmsAlphabet::Gsm7) {
        const PackedSeptets packed = PackSeptetsWide(body, FillBits(headerOctets));
        return {HeaderSeptets(headerOctets), packed.count, HexOf(packed.octets)};
    }
    if (alphabet == SmsAlphabet::Data8)
        return {headerOctets, body.size(), HexOf(AsBytes(ToEightBits(body)))};
    UserData data{headerOctets, 2 * body.size()};
    for (const char16_t unit : body)
        data.body += Format("%04X", unit);
    return data;
}

}  // namespace

bool IsSmsNumber(std::string_view number) {
    return IsDigits(DigitsOf(number)) && DigitsOf(number).size() <= kMaxDigits;
}

uint8_t ValidityOctet(uint32_t seconds) {
    constexpr uint32_t kMinute = 60, kHour = 60 * kMinute, kDay = 24 * kHour, kWeek = 7 * kDay;
    if (seconds < 5 * kMinute)
        return 0;
    if (seconds < 12 * kHour)
        return static_cast<uint8_t>(seconds / (5 * kMinute) - 1);
    if (seconds < kDay)
        return static_cast<uint8_t>((seconds - 12 * kHour) / (30 * kMinute) + 143);
    if (seconds < 30 * kDay)
        return static_cast<uint8_t>(seconds / kDay + 166);
    return static_cast<uint8_t>(std::min(seconds / kWeek + 192, 255u));
}

std::optional<CPduEntry> ConstructSubmitPdu(const SmsEnvelope& envelope, std::u16string_view body,
                                            SmsCoding coding, Concatenation part) {
    if (!IsSmsNumber(envelope.destination) ||
        !(envelope.serviceCenter.empty() || IsSmsNumber(envelope.serviceCenter)))
        return std::nullopt;

    const Bytes header = UserDataHeader(coding, part);
    const UserData data = Encode(body, coding.alphabet, header.size());
    if (body.empty())
        LOG_INFO("Empty SMS");
    if (!header.empty())
        LOG_INFO("Message header length %d bytes", header.size());
    LOG_INFO("Message length %d bytes", data.bodyLength);

    std::string tpdu = Hex(kSubmitWithRelativeValidity | (envelope.statusReport ? kStatusReportRequest : 0) |
                           (header.empty() ? 0 : kPduHasHeader) | (envelope.replyPath ? kPduReplyPath : 0));
    tpdu += Hex(kMessageReference);
    tpdu += Hex(DigitsOf(envelope.destination).size()) + AddressValue(envelope.destination);
    tpdu += "00";  // TP-PID
    tpdu += Hex(kClass1 | static_cast<size_t>(coding.alphabet) << 2);
    tpdu += Hex(envelope.validity);
    tpdu += Hex(data.headerLength + data.bodyLength) + HexOf(header) + data.body;

    CPduEntry entry{ServiceCenterAddress(envelope.serviceCenter) + tpdu, static_cast<int32_t>(tpdu.size() / 2)};
    LOG_INFO("PDU: %s", entry.text);
    return entry;
}

}  // namespace trv
