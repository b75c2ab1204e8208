#pragma once

// Taking AT lines apart, and putting texts into them safely.
//
// A cursor is the unread rest of a line. A field starts after any blanks and at most one comma. A capacity
// counts the terminator of the buffer that the field was meant for: a field fits when it is shorter.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace trv {

constexpr size_t kAnyLength = SIZE_MAX;

/// Moves past the prefix when the cursor is at it.
bool AtMatchPrefix(std::string_view& cursor, std::string_view prefix);

/// The length of the next quoted field; 0 when there is none.
size_t AtQuotedStringLength(std::string_view cursor);

/// These two leave the cursor alone when they fail.
std::optional<std::string> AtParseQuotedString(std::string_view& cursor, size_t capacity = kAnyLength);
std::optional<std::string> AtParseField(std::string_view& cursor, size_t capacity = kAnyLength);

/// A decimal number, clamped to 32 bits. A failure passes an empty field, but stops at a field that is no
/// number.
std::optional<int32_t> AtParseInt(std::string_view& cursor);
/// Fills `numbers` from its start, up to the first field that is no number. Returns how many it got.
size_t AtParseInts(std::string_view& cursor, std::span<int32_t> numbers);

/// Four hexadecimal digits for each UTF-16 unit, as the UCS2 character set has it.
std::string WideToUcs2Hex(std::u16string_view text);
std::u16string Ucs2HexToWide(std::string_view hex);

/// Whether a text can stand between the quotes of an AT command without changing the command.
bool IsSafeAtText(std::string_view text);

/// The text as a log may show it: cut after the name of any command or answer that carries a secret.
std::string AtTraceForm(std::string_view text);

}  // namespace trv
