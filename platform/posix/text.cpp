#include "platform/text.h"

namespace trv {
namespace {

// Windows-1252 is Latin-1 except for the bytes 0x80 to 0x9F.
constexpr std::u16string_view kFrom0x80 = u"€\x81‚ƒ„…†‡ˆ‰Š‹Œ\x8DŽ\x8F\x90‘’“”•–—˜™š›œ\x9DžŸ";
static_assert(kFrom0x80.size() == 32);

}  // namespace

std::u16string FromAnsi(std::string_view text) {
    std::u16string out = Widen(text);
    for (char16_t& unit : out) {
        if (unit >= 0x80 && unit < 0xA0)
            unit = kFrom0x80[unit - 0x80];
    }
    return out;
}

std::string ToAnsi(std::u16string_view text) {
    std::string out;
    for (const char16_t unit : text) {
        if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
            out += static_cast<char>(unit);
        else if (const size_t index = kFrom0x80.find(unit); index != kFrom0x80.npos)
            out += static_cast<char>(0x80 + index);
        else
            out += '?';
    }
    return out;
}

}  // namespace trv
