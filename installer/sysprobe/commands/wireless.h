#pragma once

#include "installer/sysprobe/commands/pelm_object.h"
#include "installer/sysprobe/commands/wireless_blocks.h"
#include "installer/sysprobe/utility/moravid_client.h"

namespace trv::sysprobe {

class CXmlDoc;

/// Which wireless interfaces the BIOS has. Each is unknown until the BIOS has said yes or "not supported".
struct WirelessGenerations {
    std::optional<bool> wireless4, legacy;

    static WirelessGenerations& OfThisPc();
};

/// The notebook's radios: what they are, whether they are on, and their switches.
class CWireless final : public CmoravidClient, public PelmObject {
public:
    explicit CWireless(WirelessGenerations& generations = WirelessGenerations::OfThisPc());

    HResult EnumerateWireless(WirelessEnumeration& enumeration);
    HResult IsWireless4(bool& wireless4);

    HResult TypeOfGet(Name command, VarType* type) const override;
    HResult TypeOfSet(Name command, VarType* type) const override;
    HResult TypeOfExecute(Name command, VarType* argumentType, VarType* resultType) const override;
    HResult Get(Name command, Value* value) override;
    HResult Set(Name command, const Value& value) override;
    HResult Execute(Name command, const Value& argument, Value* result) override;
    bool IsSignatureCheckRequired(CommandKind kind, CommandId) const override {
        return kind == CommandKind::Execute;
    }

private:
    // wireless.cpp: the BIOS.
    HResult GetSmBiosData();
    HResult EnumerateWireless4(WirelessEnumeration& enumeration) const;
    HResult EnumerateWirelessLegacy(WirelessEnumeration& enumeration) const;
    StepCode GetWireless4SupportedFromBIOS();
    StepCode GetWirelessLegacySupportedFromBIOS();
    bool IsWireless4Platform();
    bool IsLegacyPlatform();
    StepCode RefreshStructsFromDeviceInfo();
    StepCode RefreshStructsFromDeviceInfoW4();
    StepCode RefreshStructsFromDeviceInfoLegacy();
    StepCode EnsureSummary();
    StepCode ReadBlock(const char* operation, const BiosCall& call, Bytes& block) const;
    StepCode SetDeviceStateInBIOSW4(const WriteBlock& block) const;
    StepCode SetDeviceStateInBIOSLegacy(const WriteBlock& block) const;

    // wireless_commands.cpp: the commands.
    HResult Answer(CommandId id, Value& value);
    StepCode GetDeviceInfoXml(Value& document);
    StepCode SetWirelessStateForDevice(CommandId id, const Value& value);
    StepCode SetWirelessStateForDeviceW4(CommandId id, const Value& value);
    StepCode SetWirelessStateFromXml(const Value& value);
    StepCode SetWirelessStateFromXmlW4(const CXmlDoc& document);
    StepCode SetWirelessStateFromXmlLegacy(const CXmlDoc& document);

    WirelessGenerations& m_generations;
    std::optional<WirelessSummary> m_summary;
};

}  // namespace trv::sysprobe
