#include "Service/link/at_text.h"

#include <algorithm>

#include "platform/format.h"
#include "platform/text.h"

namespace trv {
namespace {

// Without the leading "AT", since a command may also follow a semicolon.
constexpr std::string_view kSecretCarriers[] = {
    "+CPIN=", "+CPWD=", "+CLCK=", "*EIAAUW=", "*E2PROVA=", "*E2NAPPROV:",
};

std::string_view SkipAny(std::string_view text, std::string_view characters) {
    return text.substr(std::min(text.find_first_not_of(characters), text.size()));
}

/// Whether the carrier ends at `text[end]`. A modem skips blanks in a command line, so they may stand between
/// its characters.
bool CarrierEndsAt(std::string_view text, size_t end, std::string_view carrier) {
    size_t at = end + 1;
    for (auto c = carrier.rbegin(); c != carrier.rend(); ++c) {
        while (at > 0 && text[at - 1] == ' ')
            --at;
        if (at == 0 || !EqualsNoCase(text.substr(at - 1, 1), std::string_view{&*c, 1}))
            return false;
        --at;
    }
    return true;
}

std::string_view FieldStart(std::string_view cursor) {
    cursor = SkipAny(cursor, " ");
    AtMatchPrefix(cursor, ",");
    return cursor;
}

}  // namespace

bool AtMatchPrefix(std::string_view& cursor, std::string_view prefix) {
    if (!cursor.starts_with(prefix))
        return false;
    cursor.remove_prefix(prefix.size());
    return true;
}

size_t AtQuotedStringLength(std::string_view cursor) {
    return AtParseQuotedString(cursor).value_or("").size();
}

std::optional<std::string> AtParseQuotedString(std::string_view& cursor, size_t capacity) {
    std::string_view field = FieldStart(cursor);
    if (!AtMatchPrefix(field, "\""))
        return std::nullopt;
    const size_t length = field.find('"');
    if (length == field.npos || length >= capacity)
        return std::nullopt;
    cursor = field.substr(length + 1);
    return std::string{field.substr(0, length)};
}

std::optional<std::string> AtParseField(std::string_view& cursor, size_t capacity) {
    const std::string_view field = FieldStart(cursor);
    const size_t length = std::min(field.find(','), field.size());
    if (field.empty() || length >= capacity)
        return std::nullopt;
    cursor = field.substr(length);
    return std::string{field.substr(0, length)};
}

std::optional<int32_t> AtParseInt(std::string_view& cursor) {
    const std::string_view field = FieldStart(cursor);
    if (field.empty())
        return std::nullopt;
    if (field.front() == ',') {
        cursor.remove_prefix(1);
        return std::nullopt;
    }

    std::string_view rest = SkipAny(field, " \t\n\r\v\f");
    const bool negative = AtMatchPrefix(rest, "-");
    if (!negative)
        AtMatchPrefix(rest, "+");
    const std::string_view digits = rest.substr(0, rest.find_first_not_of("0123456789"));
    if (digits.empty()) {
        cursor = SkipAny(field, " ");
        return std::nullopt;
    }

    int64_t value = 0;
    for (const char digit : digits)
        value = std::min(value * 10 + (digit - '0'), int64_t{1} << 32);
    cursor = rest.substr(digits.size());
    return static_cast<int32_t>(std::clamp<int64_t>(negative ? -value : value, INT32_MIN, INT32_MAX));
}

size_t AtParseInts(std::string_view& cursor, std::span<int32_t> numbers) {
    for (size_t count = 0; count < numbers.size(); ++count) {
        const auto number = AtParseInt(cursor);
        if (!number)
            return count;
        numbers[count] = *number;
    }
    return numbers.size();
}

std::string WideToUcs2Hex(std::u16string_view text) {
    std::string hex;
    for (const char16_t unit : text)
        hex += Format("%04X", unit);
    return hex;
}

std::u16string Ucs2HexToWide(std::string_view hex) {
    std::u16string text;
    for (; hex.size() >= 4; hex.remove_prefix(4)) {
        int unit = 0;
        for (size_t i = 0; i < 4 && HexDigitValue(hex[i]) >= 0; ++i)
            unit = unit * 16 + HexDigitValue(hex[i]);
        text += static_cast<char16_t>(unit);
    }
    return text;
}

bool IsSafeAtText(std::string_view text) {
    return std::none_of(text.begin(), text.end(),
                        [](unsigned char c) { return c == '"' || c < 0x20 || c == 0x7F; });
}

std::string AtTraceForm(std::string_view text) {
    // Every line passes here, so only an '=' or a ':' is looked behind: the trace ends at the first one that
    // closes a carrier.
    for (size_t end = text.find_first_of("=:"); end != text.npos; end = text.find_first_of("=:", end + 1)) {
        for (const std::string_view carrier : kSecretCarriers) {
            if (CarrierEndsAt(text, end, carrier))
                return std::string{text.substr(0, end + 1)};
        }
    }
    return std::string{text};
}

}  // namespace trv
