#pragma once

// The questions that the launcher asks about the PC.

#include "installer/launcher/package.h"

namespace trv::launcher {

struct PlatformFacts {
    std::string biosDeviceId;  ///< "VID_xxxx&PID_xxxx" of the module that the BIOS knows of.
    bool gpsSupported = false;
    std::string machineId;
};

/// What sysprobe wrote down. Without its file, the device ID is a text that says so.
PlatformFacts ReadPlatformIni(const Package& package);

/// Such as "Win7-64".
std::string GetOsTag();
/// Leaves the entry in upper case, which is how later debug lines show it.
bool IsOsSupported(const Package& package, std::string& osEntry);

bool IsAnyToken(const Package& package, std::string_view token);
/// True also when the devices cannot be listed: a driver too many does less harm than one too few.
bool FindPresentDevice(std::string_view token);

}  // namespace trv::launcher
