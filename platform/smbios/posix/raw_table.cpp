#include "platform/smbios/raw_table.h"

#include "platform/files.h"
#include "platform/posix/devices.h"
#include "platform/posix/stand_in.h"
#include "platform/process.h"

namespace trv::os {

SmbiosTable ReadSmbiosTable() {
    const auto content = ReadFile(StandInPath("smbios.bin"));
    if (!content)
        return {.failedStep = "ReadFile", .error = static_cast<uint32_t>(LastError())};
    const toml::table devices = ReadDevices();
    return {.data = ToBytes(AsBytes(*content)),
            .majorVersion = devices["smbios"]["major"].value_or(uint8_t{2}),
            .minorVersion = devices["smbios"]["minor"].value_or(uint8_t{6})};
}

}  // namespace trv::os
