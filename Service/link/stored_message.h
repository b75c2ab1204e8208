#pragma once

// A message as the module stores it, and as the service reports it.

#include <cstdint>
#include <string>
#include <vector>

namespace trv {

// A storage index word names one stored message: its index in bits 0 to 23, and these flags.
constexpr uint32_t kSmsConcatenated = 1u << 24;
constexpr uint32_t kSmsInPhone = 1u << 30;
constexpr uint32_t kSmsOnSim = 1u << 31;

constexpr uint32_t SmsIndexOf(uint32_t indexWord) {
    return indexWord & 0x00FFFFFF;
}

/// Whether a number that the module sent can stand in an index word without setting a flag.
constexpr bool IsSmsIndex(int32_t number) {
    return SmsIndexOf(number) == static_cast<uint32_t>(number);
}

/// kSmsOnSim, kSmsInPhone, or 0 for a word that names no storage.
constexpr uint32_t SmsStorageOf(uint32_t indexWord) {
    return indexWord & kSmsOnSim ? kSmsOnSim : indexWord & kSmsInPhone;
}

/// The word under which a listing has the message: its storage and its index.
constexpr uint32_t SmsEntryOf(uint32_t indexWord) {
    return SmsStorageOf(indexWord) | SmsIndexOf(indexWord);
}

/// The storage flag for the name that the module gives a storage.
constexpr uint32_t SmsStorageNamed(std::string_view name) {
    return name.starts_with("SM") ? kSmsOnSim : name.starts_with("ME") ? kSmsInPhone : 0;
}

/// The <stat> of 3GPP TS 27.005.
enum SmsStatus : int32_t { kSmsUnread, kSmsRead, kSmsUnsent, kSmsSent, kSmsAnyStatus };

/// One PDU as it is read from or written to the module.
struct CPduEntry {
    std::string text;    ///< Hexadecimal, from the service-centre address on.
    int32_t length = 0;  ///< Octets after the service-centre address.
    int32_t status = 0;
    uint32_t indexWord = 0;
};

using CSmsMessageList = std::vector<CPduEntry>;

/// One whole message in text form.
struct CSmsMessage {
    uint32_t indexWord = 0;
    std::string sender;
    int32_t valueA = 0;  ///< Only the module's own message mode gives one.
    int32_t replyPath = 0;
    int32_t messageClass = 1;  ///< Also for a message without a class.
    int32_t simStorage = 0;
    int32_t status = 0;
    std::u16string text;
    std::vector<uint32_t> entries;  ///< The CPduEntry::indexWord of each PDU that it was made of.
};

}  // namespace trv
