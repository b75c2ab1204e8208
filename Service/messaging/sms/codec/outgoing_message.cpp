#include "Service/messaging/sms/codec/outgoing_message.h"

#include <algorithm>

#include "Service/messaging/sms/codec/alphabet.h"
#include "debuglog/log.h"

namespace trv {
namespace {

/// A coding and how many septets, octets or UTF-16 units a PDU holds in it.
struct Scheme {
    SmsCoding coding;
    size_t alone;
    size_t asPart;
    const char* announcement;
};

constexpr Scheme kGsm7{{SmsAlphabet::Gsm7}, 160, 153, "Using 7 bit coding"};
constexpr Scheme kTurkish{{SmsAlphabet::Gsm7, true}, 155, 149, "Using 7 bit coding"};
constexpr Scheme kUcs2{{SmsAlphabet::Ucs2}, 70, 67, "Using 16 bit coding"};
/// The same for a text of the code page with accented letters that the GSM alphabet lacks. Such a text is
/// looked at as 8-bit text before the choice, as one that goes in the GSM alphabet is.
constexpr Scheme kAccentedUcs2 = kUcs2;

/// Whatever is chosen carries every character of the text. Never 8-bit data: a handset shows that as data, not
/// as text, so accented letters that the GSM alphabet lacks go as UCS-2 too.
const Scheme& ChooseScheme(std::u16string_view text) {
    const auto any = [text](auto test) { return std::ranges::any_of(text, test); };
    if (any([](char16_t c) { return !FitsEightBits(c) && !IsTurkishShiftChar(c); }))
        return kUcs2;
    const bool turkish = any(IsTurkishShiftChar);
    if (!any([](char16_t c) { return SeptetsOf(c) == 0; }))
        return turkish ? kTurkish : kGsm7;
    return !turkish && any([](char16_t c) { return c >= 0x80 && SeptetsOf(c) == 0; }) ? kAccentedUcs2 : kUcs2;
}

bool StartsWithSurrogatePair(std::u16string_view text) {
    return text.size() >= 2 && (text[0] & 0xFC00) == 0xD800 && (text[1] & 0xFC00) == 0xDC00;
}

/// The longest start of the text that takes no more than `limit` and ends between two characters.
std::u16string_view Fitting(std::u16string_view text, SmsAlphabet alphabet, size_t limit) {
    size_t end = 0;
    for (size_t used = 0; end < text.size();) {
        const size_t units = StartsWithSurrogatePair(text.substr(end)) ? 2 : 1;
        used += alphabet == SmsAlphabet::Gsm7 ? SeptetsOf(text[end]) : units;
        if (used > limit)
            break;
        end += units;
    }
    return text.substr(0, end);
}

std::vector<std::u16string_view> Cut(std::u16string_view text, const Scheme& scheme) {
    if (Fitting(text, scheme.coding.alphabet, scheme.alone).size() == text.size())
        return {text};
    std::vector<std::u16string_view> parts;
    for (; !text.empty(); text.remove_prefix(parts.back().size()))
        parts.push_back(Fitting(text, scheme.coding.alphabet, scheme.asPart));
    return parts;
}

}  // namespace

bool COutgoingMessageEx::CreatePDUs(const SmsEnvelope& envelope, std::u16string_view text) {
    const Scheme& scheme = ChooseScheme(text);
    if (&scheme == &kGsm7 || &scheme == &kAccentedUcs2)
        LOG_INFO("%s", ToEightBits(text));
    LOG_INFO("%s", scheme.announcement);
    if (scheme.coding.turkishShift)
        LOG_INFO("Using 7bit extension, singleshift, language %d", kTurkishLanguage);

    const std::vector<std::u16string_view> parts = Cut(text, scheme);
    if (parts.size() > kMaxSmsParts) {
        LOG_ERROR("Too long message (%d SMS requierd, max %d)", parts.size(), kMaxSmsParts);
        return false;
    }
    const bool concatenated = parts.size() > 1;
    LOG_INFO("Sending %d SMS, MaxlenghtOfText %d, Validity period %d", parts.size(),
             concatenated ? scheme.asPart : scheme.alone, envelope.validity);
    LOG_INFO("Status report %s, Reply requested %s", envelope.statusReport ? "on" : "off",
             envelope.replyPath ? "on" : "off");
    LOG_INFO("ServiceCenter %s", envelope.serviceCenter);

    if (concatenated)
        m_lastReference = static_cast<uint8_t>(m_lastReference % 255 + 1);
    Concatenation place{m_lastReference, static_cast<uint8_t>(parts.size())};
    for (const std::u16string_view part : parts) {
        std::optional<CPduEntry> pdu = ConstructSubmitPdu(envelope, part, scheme.coding, place);
        if (!pdu)
            return false;
        m_pdus.push_back(std::move(*pdu));
        ++place.sequence;
    }
    return true;
}

}  // namespace trv
