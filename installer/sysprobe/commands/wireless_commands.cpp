// CWireless as a command object.

#include <numeric>

#include "installer/sysprobe/commands/wireless.h"
#include "installer/sysprobe/commands/wireless_xml.h"
#include "installer/sysprobe/utility/little_endian.h"
#include "platform/text.h"

namespace trv::sysprobe {
namespace {

// The ids of the command table. The facts and the states come in one run for each radio, in the order of
// kRadios.
enum : CommandId {
    kDeviceInfo = 31,
    kInformationAutoRefresh = 32,
    kInformationRefresh = 33,
    kFirstFact = 34,
    kAutoRefresh = 58,
    kFirstState = 59,
    kSetDeviceState = 75,
    kAllEnabled = 76,
};
enum Fact { kPresent, kBusType, kVendorId, kDeviceId, kSubVendorId, kSubSystemId, kFactCount };

bool IsFact(CommandId id) {
    return id >= kFirstFact && id < kAutoRefresh;
}

Fact FactOf(CommandId id) {
    return static_cast<Fact>((id - kFirstFact) % kFactCount);
}

WirelessDeviceType RadioOf(CommandId id) {
    return kRadios[IsFact(id) ? (id - kFirstFact) / kFactCount : (id - kFirstState) / kRadioStateBits];
}

std::vector<CommandId> GetCommandIds() {
    std::vector<CommandId> ids(kSetDeviceState - kDeviceInfo);
    std::iota(ids.begin(), ids.end(), CommandId{kDeviceInfo});
    return ids;
}

std::vector<CommandId> SetCommandIds() {
    std::vector<CommandId> ids{kSetDeviceState};
    for (CommandId enabled = kFirstState; enabled < kSetDeviceState; enabled += kRadioStateBits)
        ids.push_back(enabled);
    ids.push_back(kAllEnabled);
    return ids;
}

VarType TypeOf(CommandId id) {
    if (IsFact(id) && FactOf(id) != kPresent)
        return FactOf(id) == kBusType ? VarType::Bstr : VarType::Ui2;
    if (id == kDeviceInfo || id == kSetDeviceState)
        return VarType::Bstr;
    return id == kInformationRefresh ? VarType::Empty : VarType::Bool;
}

HResult AnswerFact(const WirelessSummary& summary, WirelessDeviceType radio, Fact fact, Value& value) {
    const auto& device = summary.devices[radio];
    // GPS is often part of the WWAN module, and then has no record of its own.
    if (fact == kPresent)
        return MakeBoolVariant(value,
                               radio == WirelessDeviceType::Gps ? summary.gpsIncluded : device.has_value());
    if (!device)
        return PELM_E_NO_DATA;
    if (fact == kBusType) {
        value = Widen(device->BusText());
        return kOk;
    }
    const uint16_t ids[] = {device->vendorId, device->deviceId, device->subVendorId, device->subSystemId};
    return MakeUi2Variant(value, ids[fact - kVendorId]);
}

/// A legacy BIOS is switched by document only, and this is the code that callers know for it.
StepCode SetWirelessStateForDeviceLegacy() {
    return Traced("CWireless::SetWirelessStateForDeviceLegacy", [] { return ToStepCode(PELM_E_OUTOFMEMORY); });
}

WriteBlock ConvertXmlDataToArrayW4(StateRequest request) {
    constexpr auto kName = "CWireless::ConvertXmlDataToArrayW4";
    LogInfo(kXmlTrace.started, kName);
    const WriteBlock block = EncodeRequestW4(request);
    LogInfo(kXmlTrace.completed, kName, kOk);
    return block;
}

StepCode ConvertXmlDataToArrayLegacy(StateRequest request, const WirelessSummary& summary, WriteBlock& block) {
    return Traced("CWireless::ConvertXmlDataToArrayLegacy", kXmlTrace, [&] {
        const auto encoded = EncodeRequestLegacy(request, summary);
        block = encoded.value_or(WriteBlock{});
        return encoded ? 0 : ToStepCode(PELM_E_INVALID_ARG);
    });
}

}  // namespace

CWireless::CWireless(WirelessGenerations& generations)
    : PelmObject(CommandClass::Wireless, {.get = GetCommandIds(), .set = SetCommandIds()}),
      m_generations(generations) {}

HResult CWireless::TypeOfGet(Name command, VarType* type) const {
    return Traced("CWireless::TypeOfGet", [&] { return Describe(CommandKind::Get, command, type, TypeOf); });
}

HResult CWireless::TypeOfSet(Name command, VarType* type) const {
    return Traced("CWireless::TypeOfSet", [&] { return Describe(CommandKind::Set, command, type, TypeOf); });
}

HResult CWireless::TypeOfExecute(Name, VarType* argumentType, VarType* resultType) const {
    return Traced("CWireless::TypeOfExecute", [&] { return DescribeNothing(argumentType, resultType); });
}

HResult CWireless::Get(Name command, Value* value) {
    return Traced("CWireless::Get", [&] {
        return value ? Dispatch(CommandKind::Get, command, [&](CommandId id) { return Answer(id, *value); })
                     : PELM_E_POINTER;
    });
}

HResult CWireless::Set(Name command, const Value& value) {
    const auto set = [&](CommandId id) {
        return ToCommandResult(id == kSetDeviceState ? SetWirelessStateFromXml(value)
                                                     : SetWirelessStateForDevice(id, value));
    };
    return Traced("CWireless::Set", [&] { return Dispatch(CommandKind::Set, command, set); });
}

HResult CWireless::Execute(Name command, const Value&, Value* result) {
    return Traced("CWireless::Execute", [&] { return ExecuteNothing(command, result); });
}

HResult CWireless::Answer(CommandId id, Value& value) {
    switch (id) {
    case kDeviceInfo:
        return ToCommandResult(GetDeviceInfoXml(value));
    case kInformationAutoRefresh:
        return MakeBoolVariant(value, false);
    case kInformationRefresh:
        RefreshStructsFromDeviceInfo();
        return kOk;
    }

    EnsureSummary();
    if (!m_summary)
        return PELM_E_POINTER;
    if (id == kAutoRefresh)
        return MakeBoolVariant(value, true);
    if (IsFact(id))
        return AnswerFact(*m_summary, RadioOf(id), FactOf(id), value);
    return MakeBoolVariant(value, Bit(m_summary->states[RadioOf(id)], (id - kFirstState) % kRadioStateBits));
}

StepCode CWireless::GetDeviceInfoXml(Value& document) {
    const auto describe = [&](const char* operation, StepCode (CWireless::*refresh)()) {
        return Traced(operation, kXmlTrace, [&] {
            const StepCode code = (this->*refresh)();
            if (code == 0)
                document = Widen(BuildDeviceInfoXmlFromStructs(*m_summary));
            return code;
        });
    };
    return Traced("CWireless::GetDeviceInfoXml", kXmlTrace, [&] {
        if (IsWireless4Platform())
            return describe("CWireless::GetDeviceInfoXmlW4", &CWireless::RefreshStructsFromDeviceInfoW4);
        if (IsLegacyPlatform())
            return describe("CWireless::GetDeviceInfoXmlLegacy",
                            &CWireless::RefreshStructsFromDeviceInfoLegacy);
        return ToStepCode(PELM_E_UNKNOWN_COMMAND);
    });
}

StepCode CWireless::SetWirelessStateForDevice(CommandId id, const Value& value) {
    return Traced("CWireless::SetWirelessStateForDevice", [&] {
        return IsWireless4Platform() ? SetWirelessStateForDeviceW4(id, value)
                                     : SetWirelessStateForDeviceLegacy();
    });
}

StepCode CWireless::SetWirelessStateForDeviceW4(CommandId id, const Value& value) {
    return Traced("CWireless::SetWirelessStateForDeviceW4", [&] {
        const bool on = value == Value{VariantBool::True};
        if (!on && value != Value{VariantBool::False})
            return ToStepCode(PELM_E_INVALID_ARG);
        if (const StepCode code = EnsureSummary())
            return code;
        if (id == kAllEnabled)
            return SetDeviceStateInBIOSW4(EncodeRequestW4({kAllRadios, on}));
        const auto& device = m_summary->devices[RadioOf(id)];
        return device ? SetDeviceStateInBIOSW4(EncodeRequestW4({device->powerSource, on}))
                      : ToStepCode(PELM_E_NO_DATA);
    });
}

StepCode CWireless::SetWirelessStateFromXml(const Value& value) {
    return Traced("CWireless::SetWirelessStateFromXml", kXmlTrace, [&] {
        const auto* text = std::get_if<std::u16string>(&value);
        if (!text)
            return ToStepCode(PELM_E_INVALID_ARG);
        const CXmlDoc document{*text};
        if (IsWireless4Platform())
            return SetWirelessStateFromXmlW4(document);
        return IsLegacyPlatform() ? SetWirelessStateFromXmlLegacy(document)
                                  : ToStepCode(PELM_E_UNKNOWN_COMMAND);
    });
}

StepCode CWireless::SetWirelessStateFromXmlW4(const CXmlDoc& document) {
    return Traced("CWireless::SetWirelessStateFromXmlW4", kXmlTrace, [&] {
        StateRequest request{};
        const StepCode code = ParseXMmlData(document, request);
        return code ? code : SetDeviceStateInBIOSW4(ConvertXmlDataToArrayW4(request));
    });
}

StepCode CWireless::SetWirelessStateFromXmlLegacy(const CXmlDoc& document) {
    return Traced("CWireless::SetWirelessStateFromXmlLegacy", kXmlTrace, [&] {
        StateRequest request{};
        if (const StepCode code = ParseXMmlData(document, request))
            return code;
        if (const StepCode code = EnsureSummary())
            return code;
        WriteBlock block{};
        const StepCode code = ConvertXmlDataToArrayLegacy(request, *m_summary, block);
        return code ? code : SetDeviceStateInBIOSLegacy(block);
    });
}

}  // namespace trv::sysprobe
