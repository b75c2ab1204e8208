#include "Service/messaging/sms/codec/alphabet.h"

#include <algorithm>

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

/// What a code means after the escape.
struct Escaped {
    uint8_t code;
    char16_t character;
    bool turkish = false;
};

constexpr Escaped kEscaped[] = {
    {0x0A, u'\f'},      {0x14, u'^'},       {0x28, u'{'},       {0x29, u'}'},       {0x2F, u'\\'},
    {0x3C, u'['},       {0x3D, u'~'},       {0x3E, u']'},       {0x40, u'|'},       {0x65, kEuro},
    {0x47, u'Ğ', true}, {0x49, u'İ', true}, {0x53, u'Ş', true}, {0x63, u'ç', true}, {0x67, u'ğ', true},
    {0x69, u'ı', true}, {0x73, u'ş', true},
};

const Escaped* FindEscaped(char16_t character) {
    const Escaped* found = std::ranges::find(kEscaped, character, &Escaped::character);
    return found == std::end(kEscaped) ? nullptr : found;
}

char16_t Unescape(uint8_t code, bool turkishShift) {
    const Escaped* found = std::ranges::find(kEscaped, code, &Escaped::code);
    return found != std::end(kEscaped) && (turkishShift || !found->turkish) ? found->character : u'?';
}

bool InDefaultAlphabet(char16_t character) {
    return character != kEscape && GsmToUnicodeTable.find(character) != GsmToUnicodeTable.npos;
}

}  // namespace

bool IsExtensionChar(char16_t character) {
    const Escaped* escaped = FindEscaped(character);
    return escaped && !escaped->turkish;
}

bool IsTurkishShiftChar(char16_t character) {
    const Escaped* escaped = FindEscaped(character);
    return escaped && escaped->turkish;
}

size_t SeptetsOf(char16_t character) {
    if (IsExtensionChar(character) || IsTurkishShiftChar(character))
        return 2;
    return InDefaultAlphabet(character) ? 1 : 0;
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
        if (const Escaped* escaped = FindEscaped(character)) {
            put(kEscape);
            put(escaped->code);
        } else {
            put(GsmToUnicodeTable.find(InDefaultAlphabet(character) ? character : u'?'));
        }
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
