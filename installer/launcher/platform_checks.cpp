#include "installer/launcher/platform_checks.h"

#include <algorithm>

#include "installer/launcher/ini_reader.h"
#include "installer/launcher/pc.h"
#include "installer/launcher/texts.h"
#include "platform/process.h"

namespace trv::launcher {
namespace {

std::string OsBaseName() {
    const auto version = os::GetWindowsVersion();
    if (!version || version->major != 6)
        return "XP";
    if (!version->workstation || version->minor > 1)
        return "WinServer2008";
    return version->minor == 0 ? "Vista" : "Win7-";
}

}  // namespace

PlatformFacts ReadPlatformIni(const Package& package) {
    const std::string folder = os::CommonAppDataFolder();
    const std::string path = folder + "\\Brakton\\sysprobe_ANSI.ini";
    if (folder.empty() || !Exists(path))
        return {.biosDeviceId = "<sysprobe_ANSI.ini  File Not found!!>"};

    const auto read = [&](std::string_view section, std::string_view key) {
        return ToUtf8(IniValueToWide(IniReader::GetValue(key, section, path)));
    };
    const PlatformFacts facts{.biosDeviceId = "VID_" + read("Wireless", "WWAN_USB_VENDORID") + "&PID_" +
                                              read("Wireless", "WWAN_USB_DEVICEID"),
                              .gpsSupported = read("Wireless", "GPS") == "1",
                              .machineId = read("Values", "TARN_MACHINE_ID")};
    package.Debug("Got Tarn Machine ID from sysprobe_ANSI.ini [%s]\n", facts.machineId);
    return facts;
}

std::string GetOsTag() {
    const std::optional<bool> is64Bit = pc::Is64BitWindows();
    if (!is64Bit)
        Print("Error Ocurred\n");
    return OsBaseName() + (is64Bit.value_or(false) ? "64" : "32");
}

bool IsOsSupported(const Package& package, std::string& osEntry) {
    const std::string tag = ToUpper(GetOsTag());
    package.Debug("Checking whether Machine has OS: [%s]\n", osEntry);
    MakeUpper(osEntry);
    if (ContainsNoCase(osEntry, "ANY"))
        return true;
    if (ContainsNoCase(osEntry, tag)) {
        package.Debug("Found OS MATCH on machine: [%s]\n", tag);
        return true;
    }
    package.Debug("Does not match OS on machine: [%s]\n", tag);
    return false;
}

bool IsAnyToken(const Package& package, std::string_view token) {
    const bool isAny = ContainsNoCase(token, "ANY");
    if (isAny)
        package.Debug("Confirmed: ANY PnP ID is acceptable\n");
    else
        package.Debug("Confirmed: ANY PnP ID is NOT acceptable\n");
    return isAny;
}

bool FindPresentDevice(std::string_view token) {
    const auto ids = pc::FirstHardwareIds();
    return !ids || std::ranges::any_of(*ids, [&](const std::string& id) { return ContainsNoCase(id, token); });
}

}  // namespace trv::launcher
