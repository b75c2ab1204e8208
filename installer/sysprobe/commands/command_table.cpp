#include "installer/sysprobe/commands/command_table.h"

#include "platform/text.h"

namespace trv::sysprobe {
namespace {

using enum CommandClass;

// Only the classes Feature and Wireless have an object in this program.
constexpr struct {
    CommandClass commandClass;
    CommandId id;
    std::string_view name;
} kCommands[] = {
    {Als, 15, "ALS.Supported"},
    {Als, 16, "ALS.Enabled"},
    {Battery, 14, "Battery.Info"},
    {Debug, 77, "Debug.PowerSource"},
    {Diags, 27, "Diags.BatteryChargeControl"},
    {Diags, 28, "Diags.BIOSUpdateStatus"},
    {Diags, 29, "Diags.LaunchCommandStatus"},
    {Diags, 30, "Diags.Warranty"},
    {Feature, 17, "Feature.FVE.Supported"},
    {Feature, 18, "Feature.TarnKeyhaven.Supported"},
    {Feature, 19, "Feature.Swiftpane2.Supported"},
    {Feature, 20, "Feature.Swiftpane3.Supported"},
    {Feature, 78, "Feature.Rapidglass3.Supported"},
    {Feature, 21, "Feature.UUK.Supported"},
    {Feature, 22, "Feature.Wireless4.Supported"},
    {PanelBrightness, 1, "PanelBrightness.Index"},
    {PanelBrightness, 2, "PanelBrightness.Nits"},
    {PanelBrightness, 3, "PanelBrightness.Percent"},
    {PanelBrightness, 4, "PanelBrightness.PWM"},
    {PanelBrightness, 5, "PanelBrightness.Supported"},
    {PanelBrightness, 6, "PanelBrightness.Tables.Supported"},
    {PanelBrightness, 7, "PanelBrightness.Tables.All"},
    {PanelBrightness, 8, "PanelBrightness.Tables.Nits"},
    {PanelBrightness, 9, "PanelBrightness.Tables.Percent"},
    {PanelBrightness, 10, "PanelBrightness.Tables.Power"},
    {Pmc, 11, "PMC.Data"},
    {Pmc, 13, "PMC.Capabilities"},
    {Pmc, 12, "PMC.CalibrationData"},
    {Wireless, 31, "Wireless.DeviceInfo"},
    {Wireless, 32, "Wireless.Information.AutoRefresh"},
    {Wireless, 33, "Wireless.Information.Refresh"},
    {Wireless, 34, "Wireless.WLAN.Present"},
    {Wireless, 35, "Wireless.WLAN.BusType"},
    {Wireless, 36, "Wireless.WLAN.VendorID"},
    {Wireless, 37, "Wireless.WLAN.DeviceID"},
    {Wireless, 38, "Wireless.WLAN.SubvendorID"},
    {Wireless, 39, "Wireless.WLAN.SubsystemID"},
    {Wireless, 40, "Wireless.Bluetooth.Present"},
    {Wireless, 41, "Wireless.Bluetooth.BusType"},
    {Wireless, 42, "Wireless.Bluetooth.VendorID"},
    {Wireless, 43, "Wireless.Bluetooth.DeviceID"},
    {Wireless, 44, "Wireless.Bluetooth.SubvendorID"},
    {Wireless, 45, "Wireless.Bluetooth.SubsystemID"},
    {Wireless, 46, "Wireless.WWAN.Present"},
    {Wireless, 47, "Wireless.WWAN.BusType"},
    {Wireless, 48, "Wireless.WWAN.VendorID"},
    {Wireless, 49, "Wireless.WWAN.DeviceID"},
    {Wireless, 50, "Wireless.WWAN.SubvendorID"},
    {Wireless, 51, "Wireless.WWAN.SubsystemID"},
    {Wireless, 52, "Wireless.GPS.Present"},
    {Wireless, 53, "Wireless.GPS.BusType"},
    {Wireless, 54, "Wireless.GPS.VendorID"},
    {Wireless, 55, "Wireless.GPS.DeviceID"},
    {Wireless, 56, "Wireless.GPS.SubvendorID"},
    {Wireless, 57, "Wireless.GPS.SubsystemID"},
    {Wireless, 58, "Wireless.AutoRefresh"},
    {Wireless, 59, "Wireless.WLAN.Enabled"},
    {Wireless, 60, "Wireless.WLAN.EnabledBy.WMI"},
    {Wireless, 61, "Wireless.WLAN.EnabledBy.BIOS"},
    {Wireless, 62, "Wireless.WLAN.EnabledBy.WirelessButton"},
    {Wireless, 63, "Wireless.Bluetooth.Enabled"},
    {Wireless, 64, "Wireless.Bluetooth.EnabledBy.WMI"},
    {Wireless, 65, "Wireless.Bluetooth.EnabledBy.BIOS"},
    {Wireless, 66, "Wireless.Bluetooth.EnabledBy.WirelessButton"},
    {Wireless, 67, "Wireless.WWAN.Enabled"},
    {Wireless, 68, "Wireless.WWAN.EnabledBy.WMI"},
    {Wireless, 69, "Wireless.WWAN.EnabledBy.BIOS"},
    {Wireless, 70, "Wireless.WWAN.EnabledBy.WirelessButton"},
    {Wireless, 71, "Wireless.GPS.Enabled"},
    {Wireless, 72, "Wireless.GPS.EnabledBy.WMI"},
    {Wireless, 73, "Wireless.GPS.EnabledBy.BIOS"},
    {Wireless, 74, "Wireless.GPS.EnabledBy.WirelessButton"},
    {Wireless, 75, "Wireless.SetDeviceState"},
    {Wireless, 76, "Wireless.All.Enabled"},
    {PcVelmoray, 23, "pcVelmoray.Supported"},
    {PcVelmoray, 24, "pcVelmoray.Activated"},
    {PcVelmoray, 25, "pcVelmoray.Activate"},
    {PcVelmoray, 26, "pcVelmoray.Deactivate"},
    {Bios, 79, "BIOS.EFI.Update.Status"},
    {Bios, 80, "BIOS.EFI.Supported"},
    {Bios, 81, "BIOS.EFI.Update.Supported"},
    {Pelm, 82, "Pelm.FileVersion"},
    {Pelm, 83, "Pelm.FullName"},
    {Pelm, 84, "Pelm.Location"},
    {Pelm, 85, "Pelm.Version"},
    {Platform, 86, "Platform.AssetTag"},
    {Platform, 87, "Platform.BIOSReleaseDate"},
    {Platform, 88, "Platform.BIOSVersionLong"},
    {Platform, 89, "Platform.BIOSVersionShort"},
    {Platform, 90, "Platform.Family"},
    {Platform, 91, "Platform.IsPortable"},
    {Platform, 92, "Platform.IsTablet"},
    {Platform, 93, "Platform.KBCVersion"},
    {Platform, 94, "Platform.MachineID"},
    {Platform, 95, "Platform.Manufacturer"},
    {Platform, 96, "Platform.ModelName"},
    {Platform, 97, "Platform.ProcessorName"},
    {Platform, 98, "Platform.SerialNumber"},
    {Platform, 99, "Platform.SKUNumber"},
    {Platform, 100, "Platform.TotalMemory"},
    {Platform, 101, "Platform.UMAMemory"},
    {Platform, 102, "Platform.UUID"},
    {Platform, 103, "Platform.BIOSVendor"},
};

}  // namespace

CommandId GetCommandId(std::u16string_view name, CommandClass commandClass) {
    const std::string wanted = ToUtf8(name);
    for (const auto& command : kCommands) {
        if (command.commandClass == commandClass && EqualsNoCase(command.name, wanted))
            return command.id;
    }
    return kNoCommand;
}

std::u16string GetCommandName(CommandId id) {
    for (const auto& command : kCommands) {
        if (command.id == id)
            return Widen(command.name);
    }
    return {};
}

}  // namespace trv::sysprobe
