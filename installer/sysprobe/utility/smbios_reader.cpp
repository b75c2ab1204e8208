#include "installer/sysprobe/utility/smbios_reader.h"

#include "installer/sysprobe/utility/log.h"
#include "installer/sysprobe/utility/trim.h"
#include "platform/text.h"

namespace trv::sysprobe {
namespace {

constexpr size_t kMaxTextLength = 259;
constexpr uint8_t kNotebook = 10;

// Both lie in the ranges that SMBIOS leaves to vendors.
constexpr uint64_t kWireless4Characteristic = uint64_t{1} << 32;
constexpr uint64_t kTabletCharacteristic = uint64_t{1} << 51;

constexpr struct {
    std::string_view family;
    int id;
} kBrands[] = {{"7E5D_2841QT", 100}, {"7E5D_2840RW", 200}};

/// The texts end up in INI files, where a line break would start a new entry.
std::string Printable(std::string_view stored) {
    std::u16string text = Widen(stored.substr(0, kMaxTextLength));
    for (char16_t& unit : text) {
        if (unit < 0x20 || (unit >= 0x7F && unit < 0xA0))
            unit = u' ';
    }
    return ToUtf8(text);
}

}  // namespace

CzvkWmiSmBios::CzvkWmiSmBios(os::SmbiosTable table) : m_table(std::move(table.data)) {
    if (table)
        m_succeeded = zvkIsTarnFamily();
    else
        LogError("CzvkWmiSmBios::zvkGetRawSMBiosTables: %s Failed: 0x%08lX", table.failedStep, table.error);
}

std::optional<smbios::Structure> CzvkWmiSmBios::zvkFindStructure(uint8_t type) const {
    for (const smbios::Structure& structure : smbios::Structures(m_table)) {
        if (structure.Type() == type)
            return structure;
    }
    LogInfo("CzvkWmiSmBios::zvkFindStructure: Record Type: %ld NOT found", type);
    return std::nullopt;
}

std::optional<std::string> CzvkWmiSmBios::zvkGetString(uint8_t type, size_t offset) const {
    const auto structure = zvkFindStructure(type);
    if (!structure)
        return std::nullopt;
    return TrimCharacter(Printable(structure->StringField(offset)), ' ');
}

std::optional<std::string> CzvkWmiSmBios::zvkGetManufacturer() const {
    return zvkGetString(smbios::kSystemInformation, 0x04);
}

std::optional<std::string> CzvkWmiSmBios::zvkGetProductname() const {
    return zvkGetString(smbios::kSystemInformation, 0x05);
}

std::optional<std::string> CzvkWmiSmBios::zvkGetModelFamily() const {
    return zvkGetString(smbios::kSystemInformation, 0x1A);
}

std::optional<std::string> CzvkWmiSmBios::zvkGetSystemId() const {
    // The board's product text is the machine id in hexadecimal, at times written like 30C5h.
    const auto product = zvkGetString(smbios::kBaseboardInformation, 0x05);
    return product ? std::optional{TrimCharacter(*product, 'h')} : std::nullopt;
}

std::optional<uint8_t> CzvkWmiSmBios::zvkGetChassisType() const {
    // The top bit tells whether the chassis has a lock.
    const auto enclosure = zvkFindStructure(smbios::kSystemEnclosure);
    return enclosure ? std::optional<uint8_t>{enclosure->Byte(0x05) & 0x7F} : std::nullopt;
}

uint64_t CzvkWmiSmBios::zvkGetBiosCharacteristics() const {
    constexpr auto kName = "CzvkWmiSmBios::zvkGetBiosCharacteristics";
    const auto bios = zvkFindStructure(smbios::kBiosInformation);
    if (!bios)
        return 0;
    const uint32_t low = bios->Dword(0x0A);
    const uint32_t high = bios->Dword(0x0E);
    LogInfo("%s, dwCharacteristics1:0x%08x", kName, low);
    LogInfo("%s, dwCharacteristics2:0x%08x", kName, high);
    return uint64_t{high} << 32 | low;
}

bool CzvkWmiSmBios::IsWireless4Supported() const {
    return zvkGetBiosCharacteristics() & kWireless4Characteristic;
}

bool CzvkWmiSmBios::zvkIsTablet() const {
    return zvkGetBiosCharacteristics() & kTabletCharacteristic;
}

bool CzvkWmiSmBios::zvkIsTarnFamily() const {
    const std::string manufacturer = zvkGetManufacturer().value_or("");
    return EqualsNoCase(manufacturer, "Brakton") || EqualsNoCase(manufacturer, "VORANTE");
}

bool CzvkWmiSmBios::zvkIsSmbiosTarnPortable() const {
    return zvkIsTarnFamily() && zvkGetChassisType() == kNotebook;
}

std::optional<int> CzvkWmiSmBios::zvkSmbiosGetBrandEx() const {
    if (!m_succeeded)
        return std::nullopt;
    const std::string family = zvkGetModelFamily().value_or("");
    for (const auto& brand : kBrands) {
        if (EqualsNoCase(family, brand.family) && !zvkIsTablet())
            return brand.id;
    }
    return 0;
}

}  // namespace trv::sysprobe
