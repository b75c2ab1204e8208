#include "installer/sysprobe/commands/feature.h"

#include <algorithm>

#include "installer/sysprobe/commands/wireless.h"
#include "installer/sysprobe/utility/little_endian.h"
#include "installer/sysprobe/utility/log.h"

namespace trv::sysprobe {
namespace {

constexpr BiosCall kReadDock{kBiosRead, 0x04, 4};
constexpr BiosCall kReadFeatures{kBiosRead, 0x0D, 128};
constexpr BiosCall kReadSecurity{kBiosSecurity, 0x03, 4};
constexpr BiosCall kReadExtendedSecurity{kBiosSecurity, 0x1E, 128};

constexpr TraceStyle kQueryTrace{"%s Started\n", "%s Completed. hr: 0x%08lX\n"};

/// In the first two bytes of the feature block.
enum FeatureBit : unsigned {
    kMediaReader = 0,
    kEfiBios = 1,
    kSwiftpane2 = 2,
    kSwiftpane3 = 3,
    kYear2009OrLater = 4,
    kEfiBiosUpdate = 5,
    kWebcam = 7,
    kPbProductivity = 9,
    kRapidglass3 = 10,
};

constexpr struct {
    FeatureBit bit;
    const char* whenSet;
    const char* whenClear;
} kFeatureLines[] = {
    {kMediaReader, "6-in-1 media reader present", "6-in-1 media reader NOT present"},
    {kEfiBios, "EFI BIOS supported", "EFI BIOS NOT supported"},
    {kSwiftpane2, "Swiftpane2 supported", "Swiftpane2 NOT supported"},
    {kSwiftpane3, "Swiftpane3 supported", "Swiftpane3 NOT supported"},
    {kYear2009OrLater, "2009 or later ", "Prior to 2009 "},
    {kEfiBiosUpdate, "EFI BIOS update supported", "EFI BIOS update NOT supported"},
    {kWebcam, "WebCam supported", "WebCam NOT supported"},
    {kPbProductivity, "pre-Boot Productivity supported", "pre-Boot Productivity NOT supported"},
    {kRapidglass3, "Rapidglass3 supported", "Rapidglass3 NOT supported"},
};

struct GetCommand {
    CommandId id;
    CFeature::Query query;  ///< Null for the one command that CWireless answers.
};
constexpr GetCommand kGetCommands[] = {
    {17, &CFeature::IsFVESupported},
    {18, &CFeature::IsTarnKeyhavenSupported},
    {19, &CFeature::IsEfiSwiftpane2Supported},
    {20, &CFeature::IsEfiSwiftpane3Supported},
    {78, &CFeature::IsEfiRapidglass3Supported},
    {21, &CFeature::IsUUKSupported},
    {22, nullptr},
};

std::vector<CommandId> GetCommandIds() {
    std::vector<CommandId> ids;
    for (const GetCommand& command : kGetCommands)
        ids.push_back(command.id);
    return ids;
}

HResult LogFailure(const char* operation, const BiosAnswer& answer) {
    LogError("%s zvkExecMethodEx Failed. hr: 0x%08lX, dwRetCode: 0x%x\n", operation, answer.result,
             answer.returnCode);
    return Failed(answer.result) ? answer.result : kOk;
}

VarType AlwaysBool(CommandId) {
    return VarType::Bool;
}

}  // namespace

CFeature::CFeature() : PelmObject(CommandClass::Feature, {.get = GetCommandIds()}) {}

HResult CFeature::GetFeatures() {
    constexpr auto kName = "CFeature::GetFeatures";
    return Traced(kName, [&] {
        const BiosAnswer answer = zvkExecMethodEx(kReadFeatures);
        if (!answer.Succeeded())
            return LogFailure(kName, answer);
        LogInfo("%s zvkExecMethodEx Succeeded", kName);
        m_features = WordAt(answer.output, 0);
        for (const auto& line : kFeatureLines)
            LogInfo("%s %s", kName, Bit(*m_features, line.bit) ? line.whenSet : line.whenClear);
        return kOk;
    });
}

HResult CFeature::GetSecurityFeatures() {
    constexpr auto kName = "CFeature::GetSecurityFeatures";
    return Traced(kName, [&] {
        const BiosAnswer basic = zvkExecMethodEx(kReadSecurity);
        if (basic.Succeeded()) {
            m_security = {.fve = Bit(basic.output[0], 5)};
            return kOk;
        }
        if (ToStepCode(basic) != kBiosNotSupported)
            return LogFailure(kName, basic);

        const BiosAnswer extended = zvkExecMethodEx(kReadExtendedSecurity);
        if (!extended.Succeeded())
            return LogFailure(kName, extended);
        const Bytes& block = extended.output;
        m_security = {.fve = Bit(block[0], 7), .keyhaven = Bit(block[0], 3), .uuk = Bit(block[1], 2)};
        LogInfo("%s %s", kName,
                m_security->keyhaven ? "Tarn Keyhaven Supported " : "Tarn Keyhaven  not supported ");
        LogInfo("%s %s", kName, m_security->uuk ? "UUK  Supported " : "UUK  not supported ");
        return kOk;
    });
}

HResult CFeature::QueryFeature(const char* query, unsigned bit, bool& supported) {
    return Traced(query, kQueryTrace, [&] {
        const HResult result = m_features ? kOk : GetFeatures();
        supported = m_features && Bit(*m_features, bit);
        return result;
    });
}

HResult CFeature::QuerySecurity(const char* query, bool Security::*feature, bool& supported) {
    return Traced(query, kQueryTrace, [&] {
        const HResult result = m_security ? kOk : GetSecurityFeatures();
        supported = m_security && *m_security.*feature;
        return result;
    });
}

HResult CFeature::IsEfiSwiftpane2Supported(bool& supported) {
    return QueryFeature("CFeature::IsEfiSwiftpane2Supported", kSwiftpane2, supported);
}

HResult CFeature::IsEfiSwiftpane3Supported(bool& supported) {
    return QueryFeature("CFeature::IsEfiSwiftpane3Supported", kSwiftpane3, supported);
}

HResult CFeature::IsEfiRapidglass3Supported(bool& supported) {
    return QueryFeature("CFeature::IsEfiRapidglass3Supported", kRapidglass3, supported);
}

HResult CFeature::IsWebCamSupported(bool& supported) {
    return QueryFeature("CFeature::IsWebCamSupported", kWebcam, supported);
}

HResult CFeature::IsPbProductivitySupported(bool& supported) {
    return QueryFeature("CFeature::IsPbProductivitySupported", kPbProductivity, supported);
}

HResult CFeature::IsFVESupported(bool& supported) {
    return QuerySecurity("CFeature::IsFVESupported", &Security::fve, supported);
}

HResult CFeature::IsUUKSupported(bool& supported) {
    return QuerySecurity("CFeature::IsUUKSupported", &Security::uuk, supported);
}

HResult CFeature::IsTarnKeyhavenSupported(bool& supported) {
    return QuerySecurity("CFeature::IsTarnKeyhavenSupported", &Security::keyhaven, supported);
}

HResult CFeature::GetDockState(DockState& state) const {
    constexpr auto kName = "CFeature::GetDockState";
    LogInfo(kQueryTrace.started, kName);
    const BiosAnswer answer = zvkExecMethodEx(kReadDock);
    if (answer.Succeeded()) {
        const uint32_t word = LittleEndian(answer.output);
        state = {.docked = Bit(word, 0), .secondFlag = Bit(word, 1), .word = word};
    }
    const HResult result = Failed(answer.result) ? answer.result : ToCommandResult(answer.returnCode);
    LogInfo("%s Completed. dwRetCode: 0x%08lX, hr: 0x%08lX\n", kName, answer.returnCode, result);
    return result;
}

HResult CFeature::Answer(CommandId id, Value& value) {
    const Query query = std::ranges::find(kGetCommands, id, &GetCommand::id)->query;
    bool supported = false;
    const HResult result = query ? (this->*query)(supported) : CWireless{}.IsWireless4(supported);
    // Users of these commands know "yes" as 1, not as VARIANT_TRUE.
    if (!Failed(result))
        value = VariantBool{supported};
    return result;
}

HResult CFeature::TypeOfGet(Name command, VarType* type) const {
    return Traced("CFeature::TypeOfGet", [&] { return Describe(CommandKind::Get, command, type, AlwaysBool); });
}

HResult CFeature::TypeOfSet(Name command, VarType* type) const {
    return Traced("CFeature::TypeOfSet", [&] { return Describe(CommandKind::Set, command, type, AlwaysBool); });
}

HResult CFeature::TypeOfExecute(Name, VarType* argumentType, VarType* resultType) const {
    return Traced("CFeature::TypeOfExecute", [&] { return DescribeNothing(argumentType, resultType); });
}

HResult CFeature::Get(Name command, Value* value) {
    return Traced("CFeature::Get", [&] {
        return value ? Dispatch(CommandKind::Get, command, [&](CommandId id) { return Answer(id, *value); })
                     : PELM_E_INVALID_ARG;
    });
}

HResult CFeature::Set(Name command, const Value&) {
    return Traced("CFeature::Set", [&] {
        return Dispatch(CommandKind::Set, command, [](CommandId) { return PELM_E_UNKNOWN_COMMAND; });
    });
}

HResult CFeature::Execute(Name command, const Value&, Value* result) {
    return Traced("CFeature::Execute", [&] { return ExecuteNothing(command, result); });
}

}  // namespace trv::sysprobe
