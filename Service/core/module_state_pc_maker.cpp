// Who built this PC.

#include "Service/core/module_state.h"
#include "debuglog/log.h"
#include "platform/smbios/raw_table.h"
#include "platform/smbios/structures.h"

namespace trv {
namespace {

constexpr std::pair<std::string_view, PcMaker> kMakers[] = {
    {"MARWICK", PC_MAKER_MARWICK},
    {"Brakton", PC_MAKER_BRAKTON},
    {"STELLAN", PC_MAKER_STELLAN},
    {"Corvel", PC_MAKER_CORVEL},
    {"Quintor Electronics", PC_MAKER_QUINTOR},
};

class SMBiosData {
public:
    /// Empty when the PC does not tell. Of several system structures the last one counts.
    std::string GetManufacturer() const {
        std::string manufacturer;
        const std::vector<smbios::Structure> structures = smbios::Structures(m_table.data);
        for (size_t index = 0; index < structures.size(); ++index) {
            if (structures[index].Type() == smbios::kSystemInformation)
                ParseTable1ForManufacturer(index, structures[index], manufacturer);
        }
        return manufacturer;
    }

private:
    static constexpr size_t kManufacturerField = 4;
    static constexpr size_t kMaxManufacturer = 47;

    void ParseTable1ForManufacturer(size_t index, const smbios::Structure& system,
                                    std::string& manufacturer) const {
        LOG_INFO("SMBios table 1, index=%d, size=%d\r\n", index, system.Size() - 1);
        if (m_table.majorVersion < 2 || system.Byte(kManufacturerField) == 0)
            return;
        manufacturer = system.StringField(kManufacturerField).substr(0, kMaxManufacturer);
        LOG_INFO("SMBios Manufacturer: %s", manufacturer);
    }

    const os::SmbiosTable m_table = os::ReadSmbiosTable();
};

PcMaker Classify(std::string_view manufacturer) {
    for (const auto& [name, maker] : kMakers) {
        if (manufacturer.find(name) != manufacturer.npos)
            return maker;
    }
    return PC_MAKER_OTHER;
}

}  // namespace

PcMaker CModuleState::GetPcMaker() {
    if (const PcMaker known = Read(m_pcMaker); known != PC_MAKER_UNKNOWN)
        return known;
    // Read outside the lock. Of two callers at once, the first to be done decides.
    const PcMaker found = Classify(SMBiosData{}.GetManufacturer());
    return Decide([&] {
        if (m_pcMaker == PC_MAKER_UNKNOWN)
            m_pcMaker = found;
        return m_pcMaker;
    });
}

}  // namespace trv
