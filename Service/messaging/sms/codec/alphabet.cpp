#include "Service/messaging/sms/codec/alphabet.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

namespace trv {
namespace {

constexpr uint8_t kEscape = 0x1B;
constexpr char16_t kEuro = u'€';

constexpr std::u16string_view GsmToUnicodeTable =
    u"@£$¥èéùìòÇ\nØø\rÅå"
    u"Δ_ΦΓΛΩΠΨΣΘΞ\x1BÆæßÉ"
    u" !\"#¤%&'()*+,-./"
    u"0123456789:;<=>?"
    u"¡ABCDEFGHIJKLMNO"
    u"PQRSTUVWXYZÄÖÑÜ§"
    u"¿abcdefghijklmno"
    u"pqrstuvwxyzäöñüà";
static_assert(GsmToUnicodeTable.size() == 128);

/// What a code of the default escape table stands for.
struct Escaped {
    uint8_t code;
    char16_t character;
};

constexpr Escaped kDefaultEscapes[] = {
    {0x0A, u'\f'}, {0x14, u'^'}, {0x28, u'{'}, {0x29, u'}'}, {0x2F, u'\\'},
    {0x3C, u'['},  {0x3D, u'~'}, {0x3E, u']'}, {0x40, u'|'}, {0x65, kEuro},
};

/// The letters that only the Turkish single-shift table has.
constexpr Escaped kTurkishLetters[] = {
    {0x47, u'Ğ'}, {0x49, u'İ'}, {0x53, u'Ş'}, {0x63, u'ç'}, {0x67, u'ğ'}, {0x69, u'ı'}, {0x73, u'ş'},
};

/// Marks the codes of CodePageToGsmTable that are sent after an escape.
constexpr uint16_t kAfterEscape = 0x100;
constexpr uint16_t kQuestionMark = 0x3F;
constexpr uint8_t kEuroByte = 0x80;

/// The GSM code of each Windows-1252 byte; '?' for those that no table has.
constexpr std::array<uint16_t, 256> CodePageToGsmTable = [] {
    std::array<uint16_t, 256> table{};
    table.fill(kQuestionMark);
    for (size_t code = 0; code < GsmToUnicodeTable.size(); ++code) {
        if (const char16_t character = GsmToUnicodeTable[code]; character <= 0xFF && code != kEscape)
            table[character] = static_cast<uint16_t>(code);
    }
    for (const Escaped& escaped : kDefaultEscapes)
        table[escaped.character == kEuro ? kEuroByte : escaped.character] = kAfterEscape | escaped.code;
    return table;
}();

const Escaped* Find(std::span<const Escaped> table, char16_t character) {
    const auto found = std::ranges::find(table, character, &Escaped::character);
    return found == table.end() ? nullptr : &*found;
}

std::optional<uint8_t> TurkishToGsm(char16_t character) {
    const Escaped* found = Find(kTurkishLetters, character);
    return found ? std::optional{found->code} : std::nullopt;
}

/// 0 for a code that stands for none of the Turkish letters.
char16_t GsmToTurkish(uint8_t code) {
    const auto found = std::ranges::find(kTurkishLetters, code, &Escaped::code);
    return found == std::end(kTurkishLetters) ? 0 : found->character;
}

/// A code of CodePageToGsmTable, or nothing for a character that no table has.
std::optional<uint16_t> GsmCodeOf(char16_t character) {
    uint16_t code = kQuestionMark;
    if (const auto turkish = TurkishToGsm(character))  // 'ç' is a byte of the code page too.
        code = kAfterEscape | *turkish;
    else if (character == kEuro)
        code = CodePageToGsmTable[kEuroByte];
    else if (character <= 0xFF && (character < 0x80 || character >= 0xA0))
        code = CodePageToGsmTable[character];
    else if (const size_t greek = GsmToUnicodeTable.find(character); greek != GsmToUnicodeTable.npos)
        code = static_cast<uint16_t>(greek);  // The capitals that no byte of the code page stands for.
    return code != kQuestionMark || character == u'?' ? std::optional{code} : std::nullopt;
}

char16_t Unescape(uint8_t code, bool turkishShift) {
    const auto found = std::ranges::find(kDefaultEscapes, code, &Escaped::code);
    if (found != std::end(kDefaultEscapes))
        return found->character;
    const char16_t turkish = turkishShift ? GsmToTurkish(code) : 0;
    return turkish ? turkish : u'?';
}

}  // namespace

bool IsExtensionChar(char16_t character) {
    return Find(kDefaultEscapes, character) != nullptr;
}

bool IsTurkishShiftChar(char16_t character) {
    return TurkishToGsm(character).has_value();
}

size_t SeptetsOf(char16_t character) {
    const auto code = GsmCodeOf(character);
    return !code ? 0 : *code & kAfterEscape ? 2 : 1;
}

PackedSeptets PackSeptetsWide(std::u16string_view text, size_t fillBits) {
    PackedSeptets packed;
    const auto put = [&](size_t septet) {
        const size_t bit = fillBits + 7 * packed.count++;
        packed.octets.resize((bit + 7 + 7) / 8);
        packed.octets[bit / 8] |= static_cast<uint8_t>(septet << bit % 8);
        if (bit % 8 > 1)
            packed.octets[bit / 8 + 1] = static_cast<uint8_t>(septet >> (8 - bit % 8));
    };
    for (const char16_t character : text) {
        const uint16_t code = GsmCodeOf(character).value_or(kQuestionMark);
        if (code & kAfterEscape)
            put(kEscape);
        put(code & 0x7F);
    }
    return packed;
}

std::u16string UnpackSeptetsWide(ByteView octets, size_t count, size_t fillBits, bool turkishShift) {
    std::u16string text;
    bool escaped = false;
    for (size_t bit = fillBits; count > 0 && bit + 7 <= octets.size() * 8; bit += 7, --count) {
        const unsigned window = octets[bit / 8] | (bit % 8 > 1 ? octets[bit / 8 + 1] << 8 : 0);
        const uint8_t septet = window >> bit % 8 & 0x7F;
        if (escaped)
            text += Unescape(septet, turkishShift);
        else if (septet != kEscape)
            text += GsmToUnicodeTable[septet];
        escaped = !escaped && septet == kEscape;
    }
    return escaped ? text + u'?' : text;
}

std::string UnpackSeptets(ByteView octets, size_t count, size_t fillBits) {
    return ToEightBits(UnpackSeptetsWide(octets, count, fillBits, false));
}

bool FitsEightBits(char16_t character) {
    return character < 0x80 || (character >= 0xA0 && character <= 0xFF) || character == kEuro;
}

std::string ToEightBits(std::u16string_view text) {
    std::string bytes;
    for (const char16_t character : text)
        bytes += character == kEuro ? '\x80' : FitsEightBits(character) ? static_cast<char>(character) : '?';
    return bytes;
}

}  // namespace trv
