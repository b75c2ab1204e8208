#pragma once

#include <optional>
#include <string>

#include "platform/smbios/raw_table.h"
#include "platform/smbios/structures.h"

namespace trv::sysprobe {

/// What the SMBIOS table says about this PC.
class CzvkWmiSmBios {
public:
    explicit CzvkWmiSmBios(os::SmbiosTable table = os::ReadSmbiosTable());

    /// The table was read, and the PC is one of ours.
    bool Succeeded() const { return m_succeeded; }

    // These give nothing when the table lacks their structure.
    std::optional<std::string> zvkGetManufacturer() const;
    std::optional<std::string> zvkGetProductname() const;
    std::optional<std::string> zvkGetModelFamily() const;
    std::optional<std::string> zvkGetSystemId() const;
    std::optional<uint8_t> zvkGetChassisType() const;

    /// 0 when the table lacks the structure.
    uint64_t zvkGetBiosCharacteristics() const;

    bool IsWireless4Supported() const;
    bool zvkIsTablet() const;
    bool zvkIsTarnFamily() const;
    bool zvkIsSmbiosTarnPortable() const;

    /// 0 for one of our PCs without a brand; nothing for any other PC.
    std::optional<int> zvkSmbiosGetBrandEx() const;

private:
    std::optional<smbios::Structure> zvkFindStructure(uint8_t type) const;
    std::optional<std::string> zvkGetString(uint8_t type, size_t offset) const;

    Bytes m_table;
    bool m_succeeded = false;
};

}  // namespace trv::sysprobe
