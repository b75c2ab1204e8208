#pragma once

#include "platform/bytes.h"

namespace trv::os {

struct SmbiosTable {
    Bytes data;
    uint8_t majorVersion = 0;
    uint8_t minorVersion = 0;

    const char* failedStep = nullptr;  ///< The call that failed, for the log; null after success.
    uint32_t error = 0;                ///< Its HRESULT or error number.
    explicit operator bool() const { return !failedStep; }
};

/// Asks WMI, with COM initialised for the length of the call. The stand-in PC has the table in smbios.bin, and
/// its version, 2.6 by default, in `major` and `minor` of the table [smbios] of devices.toml.
SmbiosTable ReadSmbiosTable();

}  // namespace trv::os
