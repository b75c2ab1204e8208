#include "installer/sysprobe/detection.h"
#include "installer/sysprobe/utility/log.h"
#include "installer/sysprobe/utility/smbios_reader.h"
#include "installer/sysprobe/utility/system.h"
#include "platform/text.h"

namespace trv::sysprobe {
namespace {

constexpr auto kStep = "utilMsiGetValues";
constexpr auto kFamilyStep = "utilZvkIsTarnFamily";
constexpr auto kUnknown = "UNKNOWN";

void SetDefaults(IniSection& values) {
    LogInfo("%s: Setting default properties", kStep);
    LogInfo("%s: System is not Tarn", kStep);
    values.SetFlag("IS_TARN_FAMILY", false);
    values.Set("TARN_MACHINE_ID", kUnknown);
    LogInfo("%s: System ID: %s", kStep, kUnknown);
    values.Set("MODEL_NAME", kUnknown);
    LogInfo("%s: Model Name: %s", kStep, kUnknown);
    values.Set("BRAND_ID_EX", kUnknown);
    LogInfo("%s: Brand ID: %s", kStep, kUnknown);
    values.SetFlag("IS_PORTABLE", false);
    LogInfo("%s: Tarn is not Portable", kStep);
    values.SetFlag("IS_WIRELESS_4", false);
    LogInfo("%s: Wireless4 NOT Supported", kStep);
}

void SetFromSmbios(const CzvkWmiSmBios& smbios, IniSection& values) {
    LogInfo("%s: Reading actual properties from SMBIOS", kStep);
    if (utilZvkIsTarnFamily(smbios)) {
        values.SetFlag("IS_TARN_FAMILY", true);
        LogInfo("%s: System is Tarn", kStep);
    }
    if (const auto id = smbios.zvkGetSystemId()) {
        values.Set("TARN_MACHINE_ID", *id);
        LogInfo("%s: System ID: %s", kStep, *id);
    }
    if (const auto name = smbios.zvkGetProductname())
        values.Set("MODEL_NAME", *name);
    if (const auto brand = smbios.zvkSmbiosGetBrandEx())
        values.Set("BRAND_ID_EX", Format("%d", *brand));
    if (smbios.zvkIsSmbiosTarnPortable()) {
        values.SetFlag("IS_PORTABLE", true);
        LogInfo("%s: Tarn is Portable", kStep);
    }
    if (smbios.IsWireless4Supported()) {
        values.SetFlag("IS_WIRELESS_4", true);
        LogInfo("%s: Wireless4 is Supported", kStep);
    }
}

bool AcpiNamesTarn() {
    LogInfo("%s: fallback to using registry\n", kFamilyStep);
    std::string oem;
    bool keyOpened = false;
    if (const int error = QueryFirstSubkey("HARDWARE\\ACPI\\RSDT", oem, keyOpened)) {
        if (keyOpened)
            LogInfo("%s: fallback registry enum error = %dL\n", kFamilyStep, error);
        else
            LogInfo("%s: fallback registry error = %dL\n", kFamilyStep, error);
        return false;
    }
    LogInfo("%s: fallback registry enum ok, Name = %s\n", kFamilyStep, oem);
    if (FindNoCase(oem, "Tarn") != 0)
        return false;
    LogInfo("%s: fallback Tarn system found\n", kFamilyStep);
    return true;
}

}  // namespace

bool utilZvkIsTarnFamily(const CzvkWmiSmBios& smbios) {
    LogInfo("%s: Started", kFamilyStep);
    const bool isTarn = smbios.Succeeded() || AcpiNamesTarn();
    LogInfo("%s: Result: %s", kFamilyStep, isTarn ? "Yes" : "No");
    return isTarn;
}

void utilMsiGetValues(DetectionResults& results) {
    LogInfo("%s: Started", kStep);
    SetDefaults(results.values);
    if (const CzvkWmiSmBios smbios; smbios.Succeeded())
        SetFromSmbios(smbios, results.values);
    LogInfo("%s: Completed, uiRetCode: %d", kStep, -1);
}

}  // namespace trv::sysprobe
