#pragma once

// The alphabets of 3GPP TS 23.038: the GSM 7-bit default alphabet, its escape table and the Turkish
// single-shift table.

#include <string>

#include "platform/bytes.h"

namespace trv {

/// Reached through the default escape table, so it takes two septets.
bool IsExtensionChar(char16_t character);
/// One of the seven letters that only the Turkish single-shift table has.
bool IsTurkishShiftChar(char16_t character);
/// 1 or 2, the Turkish letters included; 0 for a character that no table has.
size_t SeptetsOf(char16_t character);

struct PackedSeptets {
    Bytes octets;
    size_t count = 0;  ///< Escapes included.
};

/// A character that no table has becomes '?'.
PackedSeptets PackSeptetsWide(std::u16string_view text, size_t fillBits);

/// Takes `count` septets after the fill bits, or as many as the octets hold.
std::u16string UnpackSeptetsWide(ByteView octets, size_t count, size_t fillBits, bool turkishShift);
/// The same as 8-bit text.
std::string UnpackSeptets(ByteView octets, size_t count, size_t fillBits);

/// The 8-bit text of a message is the Latin-1 part of Windows-1252 and its euro sign, whatever the PC uses.
bool FitsEightBits(char16_t character);
/// What does not fit becomes '?'.
std::string ToEightBits(std::u16string_view text);

}  // namespace trv
