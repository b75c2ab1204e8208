#pragma once

// The firmware of made-up PCs: SMBIOS tables, and lines for the table-driven BIOS.

#include <cstdint>
#include <initializer_list>
#include <string>

namespace trv::test {

struct SmbiosField {
    size_t offset;
    uint8_t value;
};

inline std::string SmbiosStructure(uint8_t type, uint8_t length, std::initializer_list<SmbiosField> fields,
                                   std::initializer_list<std::string> strings = {}) {
    std::string bytes(length, '\0');
    bytes[0] = static_cast<char>(type);
    bytes[1] = static_cast<char>(length);
    for (const auto& [offset, value] : fields)
        bytes.at(offset) = static_cast<char>(value);
    for (const std::string& text : strings)
        bytes += text + '\0';
    return bytes.append(strings.size() ? 1 : 2, '\0');
}

inline std::string SystemStructure(const std::string& maker, const std::string& model,
                                   const std::string& family) {
    return SmbiosStructure(1, 0x1B, {{0x04, 1}, {0x05, 2}, {0x1A, 3}}, {maker, model, family});
}

inline std::string BoardStructure(const std::string& product) {
    return SmbiosStructure(2, 0x08, {{0x05, 2}}, {"Board maker", product});
}

/// A PCI WLAN card that is off (power source 2), and a USB WWAN module with GPS that is on (power source 5).
inline const std::string kWireless4Bios =
    "1 1B 0  00 00 03 00 00 00 02 02 00 00 00 00 00 00 00 00"
    "  00 00 AB 01 32 42 3C 10 11 13 02 0C 01 00 00 00"
    "  02 01 C6 0B 03 19 34 12 00 00 05 03 03 00 00 00\n"
    "2 1B 0\n";

/// WLAN on PCI, Bluetooth and WWAN on USB, and GPS without a record.
inline const std::string kLegacyBios =
    "1 05 0  D7 09 02 B5\n"
    "1 0E 0  01 01 AB 01 32 42 3C 10 11 13  02 02 F0 03 1D 17  02 03 C6 0B 00 19\n"
    "2 05 0\n";

}  // namespace trv::test
