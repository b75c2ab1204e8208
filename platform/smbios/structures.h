#pragma once

// The structures of an SMBIOS table, as the DMTF lays them out. They are views into the table.

#include "platform/bytes.h"

namespace trv::smbios {

constexpr uint8_t kBiosInformation = 0;
constexpr uint8_t kSystemInformation = 1;
constexpr uint8_t kBaseboardInformation = 2;
constexpr uint8_t kSystemEnclosure = 3;

struct Structure {
    ByteView formatted;  ///< From the four-byte header on.
    ByteView strings;    ///< The string set, with both NULs that end it.

    uint8_t Type() const { return formatted[0]; }
    size_t Size() const { return formatted.size() + strings.size(); }

    /// A field that is not wholly inside the formatted area reads as 0.
    uint8_t Byte(size_t offset) const;
    uint32_t Dword(size_t offset) const;

    /// Strings count from 1. Number 0, and a number beyond the set, give an empty text.
    std::string_view String(uint8_t number) const;
    std::string_view StringField(size_t offset) const { return String(Byte(offset)); }
};

/// The structures in table order, up to the first that is malformed or runs over the end.
std::vector<Structure> Structures(ByteView table);

}  // namespace trv::smbios
