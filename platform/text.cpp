#include "platform/text.h"

#include <algorithm>
#include <utility>

namespace trv {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

constexpr char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// A lambda rather than a function, so that the searches below are compiled with it inline.
constexpr auto SameLetter = [](char a, char b) { return Upper(a) == Upper(b); };

char32_t TakeUtf16(std::u16string_view& text) {
    const char32_t first = text.front();
    text.remove_prefix(1);
    if (!IsSurrogate(first))
        return first;
    if (first >= 0xDC00 || text.empty() || (text.front() & 0xFC00) != 0xDC00)
        return kReplacement;
    const char32_t second = text.front();
    text.remove_prefix(1);
    return 0x10000 + ((first & 0x3FF) << 10) + (second & 0x3FF);
}

char32_t TakeUtf8(std::string_view& text) {
    constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    const auto lead = static_cast<unsigned char>(text.front());
    text.remove_prefix(1);
    if (lead < 0x80)
        return lead;
    if (lead < 0xC0 || lead > 0xF4)
        return kReplacement;

    const int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    char32_t c = lead & (0x3F >> more);
    for (int i = 0; i < more; ++i) {
        if (text.empty() || (text.front() & 0xC0) != 0x80)
            return kReplacement;
        c = c << 6 | (text.front() & 0x3F);
        text.remove_prefix(1);
    }
    return c < kSmallest[more] || c > 0x10FFFF || IsSurrogate(c) ? kReplacement : c;
}

}  // namespace

std::string ToUtf8(std::u16string_view text) {
    constexpr char32_t kLead[] = {0, 0xC0, 0xE0, 0xF0};
    std::string out;
    while (!text.empty()) {
        const char32_t c = TakeUtf16(text);
        int more = c < 0x80 ? 0 : c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
        out += static_cast<char>(kLead[more] | c >> 6 * more);
        while (more-- > 0)
            out += static_cast<char>(0x80 | (c >> 6 * more & 0x3F));
    }
    return out;
}

std::u16string FromUtf8(std::string_view text) {
    std::u16string out;
    while (!text.empty()) {
        const char32_t c = TakeUtf8(text);
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
    }
    return out;
}

std::u16string Widen(std::string_view text) {
    std::u16string out;
    for (const char c : text)
        out += static_cast<unsigned char>(c);
    return out;
}

std::string Narrow(std::u16string_view text) {
    std::string out;
    for (const char16_t unit : text)
        out += static_cast<char>(unit);
    return out;
}

std::string ToUpper(std::string_view text) {
    std::string out{text};
    std::transform(out.begin(), out.end(), out.begin(), Upper);
    return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameLetter);
}

size_t FindNoCase(std::string_view text, std::string_view part) {
    // As find() has it: an empty part is at the start of every text, the empty one too.
    if (part.empty())
        return 0;
    const auto found = std::search(text.begin(), text.end(), part.begin(), part.end(), SameLetter);
    return found == text.end() ? std::string_view::npos : static_cast<size_t>(found - text.begin());
}

bool IsDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool IsHexDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789ABCDEFabcdef") == std::string_view::npos;
}

int HexDigitValue(char digit) {
    const size_t value = std::string_view{"0123456789ABCDEF"}.find(Upper(digit));
    return value == std::string_view::npos ? -1 : static_cast<int>(value);
}

std::string HexOf(ByteView bytes) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const uint8_t byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

std::optional<double> ParseDecimal(std::string_view text) {
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+'))
        text.remove_prefix(1);

    // Not strtod: it follows the locale, and knows "nan".
    double digits = 0;
    double divisor = 1;
    int count = 0;
    bool inFraction = false;
    for (const char c : text.substr(0, 64)) {
        if (c == '.' && !std::exchange(inFraction, true))
            continue;
        if (c < '0' || c > '9')
            break;
        digits = digits * 10 + (c - '0');
        divisor *= inFraction ? 10 : 1;
        ++count;
    }
    return count ? std::optional{(negative ? -digits : digits) / divisor} : std::nullopt;
}

}  // namespace trv
