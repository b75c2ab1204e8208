#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/bytes.h"

namespace trv {

/// Ill-formed input becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

/// One byte to one UTF-16 unit and back, whatever the bytes mean.
std::u16string Widen(std::string_view text);
std::string Narrow(std::u16string_view text);

/// The PC's ANSI code page; Windows-1252 on the stand-in PC. What it cannot hold becomes '?'.
std::u16string FromAnsi(std::string_view text);
std::string ToAnsi(std::u16string_view text);

/// These three know the letters of ASCII only.
std::string ToUpper(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);
size_t FindNoCase(std::string_view text, std::string_view part);

/// True for a text that is not empty and holds nothing else.
bool IsDigits(std::string_view text);
bool IsHexDigits(std::string_view text);

/// 0 to 15 for a digit of either case, else -1.
int HexDigitValue(char digit);
/// Two upper-case hex digits a byte.
std::string HexOf(ByteView bytes);

/// The number such as "-12.5" that the text starts with, after any blanks. There are no exponents.
std::optional<double> ParseDecimal(std::string_view text);

}  // namespace trv
