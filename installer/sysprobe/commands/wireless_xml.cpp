#include "installer/sysprobe/commands/wireless_xml.h"

#include <charconv>

#include "installer/sysprobe/utility/little_endian.h"
#include "platform/text.h"

namespace trv::sysprobe {
namespace {

using enum WirelessDeviceType;

const char* TrueOrFalse(bool value) {
    return value ? "true" : "false";
}

const char* OnOrOff(uint8_t state, RadioStateBit bit) {
    return Bit(state, bit) ? "on" : "off";
}

std::string FeatureLines(const WirelessDeviceRecord& device) {
    if (device.type == Wlan) {
        return Format(
            "\t\t\t\t\t<WLANFeatures>\r\n"
            "\t\t\t\t\t\t<LANWANSwitching>%s</LANWANSwitching>\r\n"
            "\t\t\t\t\t</WLANFeatures>\r\n",
            TrueOrFalse(Bit(device.features, 0)));
    }
    if (device.type == Wwan) {
        return Format(
            "\t\t\t\t\t<WWANFeatures>\r\n"
            "\t\t\t\t\t\t<SIMCardAccess>%s</SIMCardAccess>\r\n"
            "\t\t\t\t\t\t<PreferredMobileOperatorSetting>%04d</PreferredMobileOperatorSetting>\r\n"
            "\t\t\t\t\t</WWANFeatures>\r\n",
            TrueOrFalse(Bit(device.features, 0)), device.features >> 1 & 7);
    }
    return "";
}

std::string DeviceLines(const WirelessDeviceRecord& device, uint8_t state) {
    return Format(
        "\t\t\t\t<Device>\r\n"
        "\t\t\t\t\t<TechnologyType>%s</TechnologyType>\r\n"
        "\t\t\t\t\t<BusType>%s</BusType>\r\n"
        "\t\t\t\t\t<VendorID>%04lX</VendorID>\r\n"
        "\t\t\t\t\t<DeviceID>%04lX</DeviceID>\r\n"
        "\t\t\t\t\t<SubVendorID>%04lX</SubVendorID>\r\n"
        "\t\t\t\t\t<SubSystemID>%04lX</SubSystemID>\r\n"
        "\t\t\t\t\t<PowerSource>%d</PowerSource>\r\n"
        "\t\t\t\t\t<CurrentState>%s</CurrentState>\r\n"
        "\t\t\t\t\t<LastRequestedState>\r\n"
        "\t\t\t\t\t\t<WMI>%s</WMI>\r\n"
        "\t\t\t\t\t\t<F10>%s</F10>\r\n"
        "\t\t\t\t\t\t<HardwareButton>%s</HardwareButton>\r\n"
        "\t\t\t\t\t</LastRequestedState>\r\n"
        "%s"
        "\t\t\t\t</Device>\r\n",
        kTechnologyNames[device.type], device.BusText(), device.vendorId, device.deviceId, device.subVendorId,
        device.subSystemId, device.powerSource, OnOrOff(state, kEnabled), OnOrOff(state, kRequestedByWmi),
        OnOrOff(state, kRequestedBySetup), OnOrOff(state, kRequestedByButton), FeatureLines(device));
}

/// Empty for a radio that the BIOS did not report.
std::string CreateDeviceNode(const WirelessSummary& summary, WirelessDeviceType radio) {
    constexpr auto kName = "CWireless::CreateDeviceNode";
    LogInfo(kXmlTrace.started, kName);
    const auto& device = summary.devices[radio];
    std::string node = device ? DeviceLines(*device, summary.states[radio]) : "";
    LogInfo("%s: Completed with: %d", kName, device.has_value());
    return node;
}

std::string TabsToBlanks(std::string_view text) {
    std::string indented;
    for (const char character : text)
        character == '\t' ? indented.append("  ") : indented.append(1, character);
    return indented;
}

}  // namespace

std::string BuildDeviceInfoXmlFromStructs(const WirelessSummary& summary) {
    constexpr auto kName = "CWireless::BuildDeviceInfoXmlFromStructs";
    LogInfo(kXmlTrace.started, kName);
    std::string devices;
    for (const WirelessDeviceType radio : {Wwan, Bluetooth, Wlan, Gps})
        devices += CreateDeviceNode(summary, radio);
    const std::string document = Format(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
        "<GetWirelessDeviceInfoOutput xmlns=\"schemas-tarn-com.pelm\">\r\n"
        "\t<Output>\r\n"
        "\t\t<Data>\r\n"
        "\t\t\t<Capabilities>\r\n"
        "\t\t\t<NumberOfPowerSources>%d</NumberOfPowerSources>\r\n"
        "\t\t\t\t<GlobalFeatures>\r\n"
        "\t\t\t\t\t<WWANAntenna>%s</WWANAntenna>\r\n"
        "\t\t\t\t\t<GPSIncluded>%s</GPSIncluded>\r\n"
        "\t\t\t\t</GlobalFeatures>\r\n"
        "\t\t\t</Capabilities>\r\n"
        "\t\t\t<Devices>\r\n"
        "%s"
        "\t\t\t</Devices>\r\n"
        "\t\t</Data>\r\n"
        "\t</Output>\r\n"
        "</GetWirelessDeviceInfoOutput>\r\n",
        summary.powerSources, TrueOrFalse(summary.wwanAntenna), TrueOrFalse(summary.gpsIncluded), devices);
    LogInfo(kXmlTrace.completed, kName, kOk);
    return TabsToBlanks(document);
}

StepCode ParseXMmlData(const CXmlDoc& document, StateRequest& request) {
    return Traced("CWireless::ParseXMmlData", kXmlTrace, [&]() -> StepCode {
        const auto state = document.GetNodeText("//SetWirelessStateInput/Input/Data/RequestedState");
        if (!state)
            return ToStepCode(PELM_E_NODE_NOT_FOUND);
        request.on = EqualsNoCase(*state, "on");
        if (!request.on && !EqualsNoCase(*state, "off"))
            return ToStepCode(PELM_E_BAD_VALUE);

        const auto source = document.GetNodeText("//SetWirelessStateInput/Input/Data/PowerSource");
        if (!source)
            return ToStepCode(PELM_E_NODE_NOT_FOUND);
        // The leading digits count. A number beyond a byte is refused, since its low bits name another radio.
        const auto read = std::from_chars(source->data(), source->data() + source->size(), request.powerSource);
        return read.ec == std::errc{} ? 0 : ToStepCode(PELM_E_BAD_VALUE);
    });
}

}  // namespace trv::sysprobe
