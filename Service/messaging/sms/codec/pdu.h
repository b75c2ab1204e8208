#pragma once

// Reading the PDUs of 3GPP TS 23.040. They come as upper-case hexadecimal text; a PDU with anything else in a
// field, with a field cut short or of another type than was asked for gives nothing, and the reason.

#include <array>
#include <optional>
#include <string>

#include "Service/link/stored_message.h"

namespace trv {

/// TP-MTI.
enum class PduType { Deliver, Submit, StatusReport, Unknown };

enum class SmsAlphabet { Gsm7, Data8, Ucs2 };

constexpr size_t kMaxSmsParts = 10;

// Of the first octet.
constexpr uint8_t kPduHasHeader = 0x40;
constexpr uint8_t kPduReplyPath = 0x80;

// Elements of the user-data header.
constexpr uint8_t kConcatenationElement = 0x00;
constexpr uint8_t kSingleShiftElement = 0x24;
constexpr uint8_t kLockingShiftElement = 0x25;
constexpr uint8_t kTurkishLanguage = 1;

/// In 7-bit user data a header, with its length octet, is filled up to whole septets.
constexpr size_t HeaderSeptets(size_t headerOctets) {
    return (headerOctets * 8 + 6) / 7;
}
constexpr size_t FillBits(size_t headerOctets) {
    return HeaderSeptets(headerOctets) * 7 - headerOctets * 8;
}

struct Concatenation {
    uint8_t reference = 0;
    uint8_t total = 1;
    uint8_t sequence = 1;
};

struct CPdu {
    /// Year, month, day, hour, minute, second and zone, each of which reads as decimal in hexadecimal.
    using TimeStamp = std::array<uint8_t, 7>;

    /// 1 for a message without a class.
    int GetMessageClass() const { return messageClass.value_or(1); }
    bool IsConcatenated() const { return concatenation.has_value(); }
    /// True when both are parts of one long message.
    bool IsSiblingOf(const CPdu& other) const;

    PduType type = PduType::Unknown;
    bool replyPath = false;
    std::string serviceCenter;
    std::string address;
    std::string addressField;  ///< Its semi-octets, which also tell apart addresses that cannot be shown.
    SmsAlphabet alphabet = SmsAlphabet::Gsm7;
    std::optional<uint8_t> messageClass;
    /// Only for a part that can be joined: 1 <= sequence <= total <= kMaxSmsParts.
    std::optional<Concatenation> concatenation;
    bool turkishShift = false;
    std::u16string text;
    uint32_t indexWord = 0;  ///< The entry's, with kSmsConcatenated for a part.
    int32_t messageStatus = 0;
    uint8_t messageReference = 0;
    TimeStamp timeStamp{};
    uint8_t status = 0;  ///< TP-ST of a status report.
};

/// What a reader gives: the PDU, or why there is none.
struct ParsedPdu : std::optional<CPdu> {
    using std::optional<CPdu>::optional;

    /// Empty with a PDU. Else the field that failed, as "cannot read TP-UDL", or "not an SMS-DELIVER" for a
    /// PDU of another type.
    std::string error;
};

PduType GetMessageType(const CPduEntry& entry);
ParsedPdu ParseDeliverPdu(const CPduEntry& entry);
ParsedPdu ParseSubmitPdu(const CPduEntry& entry);
/// An SMS-DELIVER or an SMS-SUBMIT, whichever the entry holds.
ParsedPdu ParseStoredPdu(const CPduEntry& entry);
/// The same for the entry that an index word names, if the listing has it.
ParsedPdu ParseStoredPdu(const CSmsMessageList& listing, uint32_t indexWord);
/// The text starts at the first octet: it has no service-centre address.
ParsedPdu ParseStatusPdu(std::string_view text);

/// Logs what a TP-ST means.
void OutputStatus(uint8_t status);

}  // namespace trv
