#include "installer/sysprobe/commands/feature.h"
#include "installer/sysprobe/commands/wireless.h"
#include "installer/sysprobe/detection.h"
#include "installer/sysprobe/utility/log.h"
#include "installer/sysprobe/utility/wmi_helper.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace trv::sysprobe {
namespace {

constexpr auto kStep = "utilMsiGetFeatures";

constexpr struct {
    const char* key;
    CFeature::Query query;
    const char* supported;
    const char* notSupported;
} kFeatures[] = {
    {"EFI_SWIFTPANE2", &CFeature::IsEfiSwiftpane2Supported, "SP2 is Supported", "SP2 Not Supported"},
    {"EFI_SWIFTPANE3", &CFeature::IsEfiSwiftpane3Supported, "SP3 is Supported", "SP3 Not Supported"},
    {"EFI_RAPIDGLASS3", &CFeature::IsEfiRapidglass3Supported, "Rapid Glass3 is Supported",
     "Rapid Glass3 Not Supported"},
    {"FVE", &CFeature::IsFVESupported, "FVE is Supported", "FVE Not Supported"},
    {"UUK", &CFeature::IsUUKSupported, "UUK is Supported", "UUK Not Supported,"},
    {"WEBCAM", &CFeature::IsWebCamSupported, "WebCam is Supported", "WebCam Not Supported,"},
    {"PB_PRODUCTIVITY", &CFeature::IsPbProductivitySupported, "pre-Boot Productivity is Supported",
     "pre-Boot Productivity Not Supported,"},
};

void SetDeviceIds(const WirelessDeviceRecord& device, IniSection& wireless) {
    const std::string technology = ToUpper(kTechnologyNames[device.type]);
    const auto set = [&](const char* key, uint16_t id) {
        wireless.Set(Format("%s_%s_%s", technology, device.BusText(), key), Format("%04X", id));
    };
    set("VENDORID", device.vendorId);
    set("DEVICEID", device.deviceId);
    if (device.bus == WirelessBusType::Pci) {
        set("SUBVENDORID", device.subVendorId);
        set("SUBSYSTEMID", device.subSystemId);
    }
}

void utilSetWirelessProperties(const WirelessEnumeration& enumeration, IniSection& wireless) {
    constexpr auto kName = "utilSetWirelessProperties";
    Traced(kName, kStepTrace, [&] {
        for (const WirelessDeviceType radio : kRadios)
            wireless.SetFlag(ToUpper(kTechnologyNames[radio]), enumeration.supported[radio]);
        for (const WirelessDeviceRecord& device : enumeration.entries) {
            if (device.type == WirelessDeviceType::Unknown || device.bus == WirelessBusType::Unknown)
                LogError("%s: Failed. Technology or bus type NULL", kName);
            else
                SetDeviceIds(device, wireless);
        }
        return kOk;
    });
}

void QueryWireless(IniSection& section) {
    CWireless wireless;
    LogInfo("%s: Enumerating wireless capabilities", kStep);
    if (WirelessEnumeration enumeration; !Failed(wireless.EnumerateWireless(enumeration)))
        utilSetWirelessProperties(enumeration, section);
}

void QueryFeatureValues(CFeature& bios, DetectionResults& results) {
    LogInfo("%s: Started 2", kStep);
    LogInfo("%s: WMI Service is Installed", kStep);
    for (const auto& feature : kFeatures) {
        bool supported = false;
        const HResult result = (bios.*feature.query)(supported);
        results.features.SetFlag(feature.key, supported);
        if (supported)
            LogInfo("%s: %s", kStep, feature.supported);
        else
            LogInfo("%s: %s hRet: 0x%08lX, lSupported: %ld", kStep, feature.notSupported, result, supported);
    }

    QueryWireless(results.wireless);

    if (DockState dock{}; !Failed(bios.GetDockState(dock))) {
        results.system.SetFlag("DOCKED", dock.docked);
        LogInfo("%s: %s", kStep, dock.docked ? "System is Docked" : "System is UnDocked");
    }
    LogInfo("%s: Completed 2, uiRetCode: %ld", kStep, 0);
}

void QueryThroughTemporaryService(CFeature& bios, DetectionResults& results) {
    CzvkWmiHelper helper;
    if (const int result = helper.zvkInstallWmiServiceFromResource()) {
        LogError("%s: Temp WMI Service Failed to install. lResult: %ld", kStep, result);
    } else {
        LogInfo("%s: Temp WMI Service Installed Successfully", kStep);
        QueryFeatureValues(bios, results);
    }
    if (const int result = helper.zvkUninstallWmiServiceFromResource())
        LogError("%s: Temp WMI Service Failed to uninstall. lResult: %ld", kStep, result);
    else
        LogInfo("%s: Temp WMI Service Uninstalled Successfully", kStep);
}

void QueryAccelerometer(IniSection& features) {
    // Only whether the device's key opens matters, not the value.
    uint32_t unused = 0;
    const os::RegistryStatus status = os::ReadRegistry(
        {"SYSTEM\\CurrentControlSet\\Enum\\ACPI\\ZVK0004", os::RegistryView::Native}, "", unused);
    features.SetFlag("ACCELEROMETER", status.keyOpened);
    if (status.keyOpened)
        LogInfo("%s: Accelerometer is Supported", kStep);
    else
        LogInfo("%s: Accelerometer Not Supported, hRet: 0x%08lX, lSupported: %ld", kStep, status.error, 0);
}

}  // namespace

void utilMsiGetFeatures(DetectionResults& results) {
    LogInfo("%s: Started 1", kStep);
    if (CFeature bios; bios.IsInstalled()) {
        LogInfo("%s: WMI Service is Installed", kStep);
        QueryFeatureValues(bios, results);
    } else {
        LogInfo("%s: WMI Service is NOT Installed", kStep);
        QueryThroughTemporaryService(bios, results);
    }
    QueryAccelerometer(results.features);
    LogInfo("%s: Completed 1, uiRetCode: %d", kStep, -1);
}

}  // namespace trv::sysprobe
