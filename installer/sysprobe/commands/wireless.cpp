#include "installer/sysprobe/commands/wireless.h"

#include "installer/sysprobe/utility/little_endian.h"
#include "installer/sysprobe/utility/log.h"
#include "installer/sysprobe/utility/smbios_reader.h"

namespace trv::sysprobe {
namespace {

constexpr BiosCall kReadW4{kBiosRead, 0x1B, 128};
constexpr BiosCall kWriteW4{kBiosWrite, 0x1B, 0};
constexpr BiosCall kReadLegacyState{kBiosRead, 0x05, 4};
constexpr BiosCall kReadLegacyDevices{kBiosRead, 0x0E, 128};
constexpr BiosCall kWriteLegacy{kBiosWrite, 0x05, 0};

constexpr TraceStyle kEnumerationTrace{"%s Started\n", "%s Completed. hr: 0x%08lX"};

/// Whether an answer proves or disproves an interface; any other failure says nothing about it.
std::optional<bool> Verdict(const BiosAnswer& answer) {
    const StepCode code = ToStepCode(answer);
    return code == kBiosSuccess || code == kBiosNotSupported ? std::optional{code == kBiosSuccess}
                                                             : std::nullopt;
}

/// For the enumeration, a block that the BIOS refuses is one that lists nothing.
ByteView BlockOrNothing(const char* operation, const BiosAnswer& answer) {
    if (!answer.Succeeded())
        return {};
    LogInfo("%s zvkExecMethodEx Succeeded", operation);
    return answer.output;
}

}  // namespace

WirelessGenerations& WirelessGenerations::OfThisPc() {
    static WirelessGenerations generations;
    return generations;
}

HResult CWireless::EnumerateWireless(WirelessEnumeration& enumeration) {
    return Traced("CWireless::EnumerateWireless", kEnumerationTrace, [&] {
        if (const HResult result = GetSmBiosData(); Failed(result))
            return result;
        return m_generations.wireless4 == true ? EnumerateWireless4(enumeration)
                                               : EnumerateWirelessLegacy(enumeration);
    });
}

HResult CWireless::GetSmBiosData() {
    constexpr auto kName = "CWireless::GetSmBiosData";
    return Traced(kName, kEnumerationTrace, [&] {
        if (m_generations.wireless4.has_value())
            return kOk;
        // What SMBIOS announces helps whoever reads the log, but the BIOS has the last word.
        LogInfo("%s Wireless4 in SMBIOS: %d", kName, CzvkWmiSmBios{}.IsWireless4Supported());
        const BiosAnswer answer = zvkExecMethodEx(kReadW4);
        m_generations.wireless4 = Verdict(answer);
        return answer.result;
    });
}

HResult CWireless::EnumerateWireless4(WirelessEnumeration& enumeration) const {
    constexpr auto kName = "CWireless::EnumerateWireless4";
    return Traced(kName, kStepTrace, [&] {
        const BiosAnswer answer = zvkExecMethodEx(kReadW4);
        enumeration = DecodeEnumerationW4(BlockOrNothing(kName, answer));
        if (answer.Succeeded())
            LogInfo("%s Successfully retrieved wireless data.", kName);
        return answer.result;
    });
}

HResult CWireless::EnumerateWirelessLegacy(WirelessEnumeration& enumeration) const {
    constexpr auto kName = "CWireless::EnumerateWirelessLegacy";
    return Traced(kName, kStepTrace, [&] {
        const uint32_t state = LittleEndian(BlockOrNothing(kName, zvkExecMethodEx(kReadLegacyState)));
        const BiosAnswer devices = zvkExecMethodEx(kReadLegacyDevices);
        enumeration = DecodeEnumerationLegacy(state, BlockOrNothing(kName, devices));
        for (const WirelessDeviceType radio : kRadios) {
            if (enumeration.supported[radio])
                LogInfo("%s %s Supported", kName, kTechnologyNames[radio]);
        }
        return devices.result;
    });
}

HResult CWireless::IsWireless4(bool& wireless4) {
    return Traced("CWireless::IsWireless4", [&] {
        const StepCode code = m_generations.wireless4.has_value() ? 0 : GetWireless4SupportedFromBIOS();
        wireless4 = m_generations.wireless4 == true;
        return m_generations.wireless4.has_value() ? kOk : ToCommandResult(code);
    });
}

StepCode CWireless::GetWireless4SupportedFromBIOS() {
    constexpr auto kName = "CWireless::GetWireless4SupportedFromBIOS";
    return Traced(kName, [&] {
        const BiosAnswer answer = zvkExecMethodEx(kReadW4);
        m_generations.wireless4 = Verdict(answer);
        if (!m_generations.wireless4.has_value())
            LogError("%s: Error  0x%08lX from BIOS WMI call Read/1Bh while getting Wireless state", kName,
                     ToStepCode(answer));
        return ToStepCode(answer);
    });
}

StepCode CWireless::GetWirelessLegacySupportedFromBIOS() {
    constexpr auto kName = "CWireless::GetWirelessLegacySupportedFromBIOS";
    return Traced(kName, [&] {
        const BiosAnswer answer = zvkExecMethodEx(kReadLegacyState);
        m_generations.legacy = Verdict(answer);
        if (!m_generations.legacy.has_value())
            LogError("%s: Error 0x%08lX from BIOS WMI call Read/05h while getting Wireless state", kName,
                     ToStepCode(answer));
        return ToStepCode(answer);
    });
}

bool CWireless::IsWireless4Platform() {
    if (!m_generations.wireless4.has_value())
        GetWireless4SupportedFromBIOS();
    return m_generations.wireless4 == true;
}

bool CWireless::IsLegacyPlatform() {
    if (!m_generations.legacy.has_value())
        GetWirelessLegacySupportedFromBIOS();
    return m_generations.legacy == true;
}

StepCode CWireless::EnsureSummary() {
    return m_summary ? 0 : RefreshStructsFromDeviceInfo();
}

StepCode CWireless::RefreshStructsFromDeviceInfo() {
    return Traced("CWireless::RefreshStructsFromDeviceInfo", [&] {
        if (IsWireless4Platform())
            return RefreshStructsFromDeviceInfoW4();
        return IsLegacyPlatform() ? RefreshStructsFromDeviceInfoLegacy() : ToStepCode(PELM_E_UNKNOWN_COMMAND);
    });
}

StepCode CWireless::RefreshStructsFromDeviceInfoW4() {
    return Traced("CWireless::RefreshStructsFromDeviceInfoW4", [&] {
        Bytes block;
        if (const StepCode code = ReadBlock("CWireless::GetDeviceInfoW4FromBIOS", kReadW4, block))
            return code;
        return Traced("CWireless::SaveDeviceInfoW4ToStructs", [&] {
            m_summary = DecodeSummaryW4(block);
            return kOk;
        });
    });
}

StepCode CWireless::RefreshStructsFromDeviceInfoLegacy() {
    return Traced("CWireless::RefreshStructsFromDeviceInfoLegacy", [&] {
        Bytes state, devices;
        if (const StepCode code = ReadBlock("CWireless::GetDeviceStateLegacyFromBIOS", kReadLegacyState, state))
            return code;
        const StepCode code = ReadBlock("CWireless::GetDeviceInfoLegacyFromBIOS", kReadLegacyDevices, devices);
        const WirelessSummary summary = DecodeSummaryLegacy(LittleEndian(state), devices);
        // Without the device list, only the states of the radios are known.
        m_summary = code == 0 ? summary : WirelessSummary{.states = summary.states};
        return code;
    });
}

StepCode CWireless::ReadBlock(const char* operation, const BiosCall& call, Bytes& block) const {
    return Traced(operation, [&] {
        const BiosAnswer answer = zvkExecMethodEx(call);
        const StepCode code = ToStepCode(answer);
        if (code == 0)
            block = answer.output;
        else if (call.type == kReadLegacyDevices.type)
            LogError("%s: Error 0x%08lX from BIOS WMI call Read/0Eh while getting Wireless info", operation,
                     code);
        else
            LogError("%s Error 0x%08lX from BIOS WMI call Read/%02Xh while getting Wireless info", operation,
                     code, call.type);
        return code;
    });
}

StepCode CWireless::SetDeviceStateInBIOSW4(const WriteBlock& block) const {
    return Traced("CWireless::SetDeviceStateInBIOSW4",
                  [&] { return ToStepCode(zvkExecMethodEx(kWriteW4, block)); });
}

StepCode CWireless::SetDeviceStateInBIOSLegacy(const WriteBlock& block) const {
    return Traced("CWireless::SetDeviceStateInBIOSLegacy",
                  [&] { return ToStepCode(zvkExecMethodEx(kWriteLegacy, block)); });
}

}  // namespace trv::sysprobe
