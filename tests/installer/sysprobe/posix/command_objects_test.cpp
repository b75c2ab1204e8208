#include <gmock/gmock.h>

#include "installer/sysprobe/commands/caller_gate.h"
#include "installer/sysprobe/commands/feature.h"
#include "installer/sysprobe/commands/wireless.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/text.h"
#include "tests/installer/sysprobe/pc_builders.h"
#include "tests/support/test_pc.h"

namespace trv::sysprobe {
namespace {

using test::kLegacyBios;
using test::kWireless4Bios;
using testing::HasSubstr;
using Names = std::vector<std::u16string>;

const Value kTrue = VariantBool::True;
const Value kFalse = VariantBool::False;

Value StateDocument(const char* state, const char* powerSource) {
    return Widen(
        Format("<SetWirelessStateInput><Input><Data><RequestedState>%s</RequestedState>"
               "<PowerSource>%s</PowerSource></Data></Input></SetWirelessStateInput>",
               state, powerSource));
}

/// The value as a text, or the failure in hexadecimal.
std::string Get(PelmObject& object, std::string_view command) {
    Value value;
    if (const HResult result = object.Get(Widen(command), &value))
        return Format("error %X", result);
    if (const auto* flag = std::get_if<VariantBool>(&value))
        return Format("bool %d", *flag);
    if (const auto* id = std::get_if<uint16_t>(&value))
        return Format("%04X", *id);
    return value.index() == 0 ? "empty" : Narrow(std::get<std::u16string>(value));
}

class CommandObjects : public testing::Test {
protected:
    CommandObjects() { WirelessGenerations::OfThisPc() = {}; }

    void SetBios(const std::string& table) const { pc.Write("ProgramData/bios.txt", table); }

    /// The calls since the last look.
    std::string BiosCalls() const {
        const std::string calls = pc.Read("ProgramData/bios-calls.txt");
        os::RemoveFile(pc.Path("ProgramData/bios-calls.txt"));
        return calls;
    }

    const test::TestPc pc;
};

TEST_F(CommandObjects, EveryListedCommandAnswersWithItsDeclaredType) {
    std::string bios = "1 1B 0  00 00 03 00 00 00 04 04 00 00 00 00 00 00 00 00";
    for (int type = 0; type < 4; ++type)
        bios += Format("  %d 01 01 01 01 01 01 01 01 01 %d 0F 00 00 00 00", type, type);
    SetBios(bios + "\n");
    constexpr VarType kTypeOfAlternative[] = {VarType::Empty, VarType::Bool, VarType::Ui2, VarType::Bstr};

    CFeature feature;
    CWireless wireless;
    for (const auto& [object, count] : {std::pair<PelmObject*, size_t>{&feature, 7}, {&wireless, 44}}) {
        Value names, untouched = kTrue;
        ASSERT_EQ(object->SupportedGetCommands(&names), kOk);
        EXPECT_EQ(std::get<Names>(names).size(), count);
        for (const std::u16string& name : std::get<Names>(names)) {
            SCOPED_TRACE(Narrow(name));
            VarType type{};
            Value value;
            EXPECT_EQ(object->TypeOfGet(name, &type), kOk);
            EXPECT_EQ(object->Get(name, &value), kOk);
            EXPECT_EQ(kTypeOfAlternative[value.index()], type);
        }
        EXPECT_EQ(object->SupportedExecuteCommands(&untouched), kOk);
        EXPECT_EQ(untouched, kTrue);
    }

    Value names;
    wireless.SupportedSetCommands(&names);
    EXPECT_EQ(names,
              Value(Names{u"Wireless.SetDeviceState", u"Wireless.WLAN.Enabled", u"Wireless.Bluetooth.Enabled",
                          u"Wireless.WWAN.Enabled", u"Wireless.GPS.Enabled", u"Wireless.All.Enabled"}));
    for (const std::u16string& name : std::get<Names>(names)) {
        VarType type{};
        EXPECT_EQ(wireless.TypeOfSet(name, &type), kOk);
        EXPECT_EQ(type, name == u"Wireless.SetDeviceState" ? VarType::Bstr : VarType::Bool);
    }
}

TEST_F(CommandObjects, RefuseWhatTheyDoNotServe) {
    CFeature feature;
    CWireless wireless;
    Value value;
    VarType type;
    for (PelmObject* object : std::initializer_list<PelmObject*>{&feature, &wireless}) {
        for (const auto* name : {u"", u"Battery.Info", u"Wireless.All.Enabled"}) {
            EXPECT_EQ(object->Get(name, &value), PELM_E_UNKNOWN_COMMAND);
            EXPECT_EQ(object->TypeOfGet(name, &type), PELM_E_UNKNOWN_COMMAND);
        }
        EXPECT_EQ(object->Set(u"Wireless.WLAN.Present", kTrue), PELM_E_UNKNOWN_COMMAND);
        EXPECT_EQ(object->TypeOfSet(u"Feature.FVE.Supported", &type), PELM_E_UNKNOWN_COMMAND);
        EXPECT_EQ(object->TypeOfExecute(u"x", &type, &type), PELM_E_UNKNOWN_COMMAND);
        // This test program is not signed.
        EXPECT_EQ(object->Execute(u"x", value, &value), PELM_E_ACCESS_DENIED);

        EXPECT_EQ(object->Get(u"x", nullptr), object == &feature ? PELM_E_INVALID_ARG : PELM_E_POINTER);
        EXPECT_EQ(object->Execute(u"x", value, nullptr), PELM_E_INVALID_ARG);
        EXPECT_EQ(object->TypeOfGet(u"x", nullptr), PELM_E_POINTER);
        EXPECT_EQ(object->TypeOfExecute(u"x", &type, nullptr), PELM_E_POINTER);
        EXPECT_EQ(object->SupportedSetCommands(nullptr), PELM_E_POINTER);
    }
    EXPECT_EQ(Get(feature, "Wireless.WLAN.Present"), "error 80001002");
}

TEST_F(CommandObjects, FeatureBlocksAreReadUntilTheBiosHasAnswered) {
    CFeature feature;
    SetBios("1 0D -\n20000 03 5\n");
    EXPECT_EQ(Get(feature, "Feature.Swiftpane2.Supported"), "error 80004005");
    EXPECT_EQ(Get(feature, "Feature.UUK.Supported"), "bool 0");
    EXPECT_EQ(BiosCalls(), "1 0D\n20000 03\n");

    SetBios("1 0D 0 04 04\n20000 1E 0 08 04\n");
    for (const auto& [name, answer] : {std::pair{"Swiftpane2", 1},
                                       {"Swiftpane3", 0},
                                       {"RAPIDGLASS3", 1},
                                       {"TarnKeyhaven", 1},
                                       {"FVE", 0},
                                       {"uuk", 1}})
        EXPECT_EQ(Get(feature, Format("Feature.%s.Supported", name)), Format("bool %d", answer)) << name;
    EXPECT_EQ(BiosCalls(), "1 0D\n20000 03\n20000 1E\n");
}

TEST_F(CommandObjects, OnlyAClearAnswerSettlesTheGeneration) {
    CFeature feature;
    WirelessEnumeration radios;
    SetBios("1 1B -\n");
    EXPECT_TRUE(Failed(CWireless{}.EnumerateWireless(radios)));
    EXPECT_EQ(Get(feature, "Feature.Wireless4.Supported"), "error 80001012");
    SetBios("1 1B 5\n");
    EXPECT_EQ(CWireless{}.EnumerateWireless(radios), kOk);
    EXPECT_EQ(Get(feature, "Feature.Wireless4.Supported"), "error 80000005");
    SetBios(kWireless4Bios);
    EXPECT_EQ(Get(feature, "Feature.Wireless4.Supported"), "bool 1");

    WirelessGenerations::OfThisPc() = {};
    SetBios("\n");
    BiosCalls();
    CWireless wireless;
    EXPECT_EQ(Get(feature, "Feature.Wireless4.Supported"), "bool 0");
    EXPECT_EQ(Get(wireless, "Wireless.DeviceInfo"), "error 80001002");
    EXPECT_EQ(Get(wireless, "Wireless.WLAN.Present"), "error 8000100B");
    EXPECT_EQ(wireless.Set(u"Wireless.SetDeviceState", StateDocument("on", "0")), PELM_E_UNKNOWN_COMMAND);
    EXPECT_EQ(BiosCalls(), "1 1B\n1 05\n");
}

TEST_F(CommandObjects, WirelessReportsEachRadio) {
    constexpr auto kYes = "bool -1", kNo = "bool 0", kNoData = "error 80001012";
    const struct {
        const char *command, *wireless4, *legacy;
    } rows[] = {
        {"Information.AutoRefresh", kNo, kNo},
        {"AutoRefresh", kYes, kYes},
        {"WLAN.BusType", "PCI", "PCI"},
        {"WLAN.VendorID", "01AB", "01AB"},
        {"WLAN.SubsystemID", "1311", "1311"},
        {"Bluetooth.Present", kNo, kYes},
        {"Bluetooth.BusType", kNoData, "USB"},
        {"WWAN.DeviceID", "1903", "1900"},
        {"WWAN.SubvendorID", "1234", kNoData},
        {"GPS.Present", kYes, kYes},
        {"GPS.VendorID", kNoData, kNoData},
        {"WLAN.Enabled", kNo, kYes},
        {"WLAN.EnabledBy.BIOS", kYes, kNo},
        {"WLAN.EnabledBy.WirelessButton", kYes, kYes},
        {"Bluetooth.EnabledBy.WMI", kNo, kYes},
        {"WWAN.EnabledBy.WMI", kYes, kNo},
        {"GPS.Enabled", kNo, kNo},
    };
    for (const bool legacy : {false, true}) {
        SetBios(legacy ? kLegacyBios : kWireless4Bios);
        WirelessGenerations generations;
        CWireless wireless{generations};
        for (const auto& row : rows)
            EXPECT_EQ(Get(wireless, Format("Wireless.%s", row.command)), legacy ? row.legacy : row.wireless4)
                << row.command;

        SetBios("1 1B 0\n1 05 0\n1 0E 0\n");
        EXPECT_EQ(Get(wireless, "Wireless.WWAN.Enabled"), kYes);
        EXPECT_EQ(Get(wireless, "Wireless.Information.Refresh"), "empty");
        EXPECT_EQ(Get(wireless, "Wireless.WWAN.Enabled"), kNo);
    }
}

TEST_F(CommandObjects, WirelessDescribesItsRadiosInXml) {
    SetBios(kWireless4Bios);
    CWireless wireless;
    std::string expected = R"(<?xml version="1.0" encoding="utf-8"?>
<GetWirelessDeviceInfoOutput xmlns="schemas-tarn-com.pelm">
  <Output>
    <Data>
      <Capabilities>
      <NumberOfPowerSources>2</NumberOfPowerSources>
        <GlobalFeatures>
          <WWANAntenna>true</WWANAntenna>
          <GPSIncluded>true</GPSIncluded>
        </GlobalFeatures>
      </Capabilities>
      <Devices>
        <Device>
          <TechnologyType>WWAN</TechnologyType>
          <BusType>USB</BusType>
          <VendorID>0BC6</VendorID>
          <DeviceID>1903</DeviceID>
          <SubVendorID>1234</SubVendorID>
          <SubSystemID>0000</SubSystemID>
          <PowerSource>5</PowerSource>
          <CurrentState>on</CurrentState>
          <LastRequestedState>
            <WMI>on</WMI>
            <F10>off</F10>
            <HardwareButton>off</HardwareButton>
          </LastRequestedState>
          <WWANFeatures>
            <SIMCardAccess>true</SIMCardAccess>
            <PreferredMobileOperatorSetting>0001</PreferredMobileOperatorSetting>
          </WWANFeatures>
        </Device>
        <Device>
          <TechnologyType>WLAN</TechnologyType>
          <BusType>PCI</BusType>
          <VendorID>01AB</VendorID>
          <DeviceID>4232</DeviceID>
          <SubVendorID>103C</SubVendorID>
          <SubSystemID>1311</SubSystemID>
          <PowerSource>2</PowerSource>
          <CurrentState>off</CurrentState>
          <LastRequestedState>
            <WMI>off</WMI>
            <F10>on</F10>
            <HardwareButton>on</HardwareButton>
          </LastRequestedState>
          <WLANFeatures>
            <LANWANSwitching>true</LANWANSwitching>
          </WLANFeatures>
        </Device>
      </Devices>
    </Data>
  </Output>
</GetWirelessDeviceInfoOutput>
)";
    for (size_t at = 0; (at = expected.find('\n', at)) != expected.npos; at += 2)
        expected.insert(at, "\r");
    EXPECT_EQ(Get(wireless, "Wireless.DeviceInfo"), expected);

    SetBios(kLegacyBios);
    WirelessGenerations generations;
    CWireless legacy{generations};
    EXPECT_THAT(Get(legacy, "Wireless.DeviceInfo"),
                AllOf(HasSubstr("<NumberOfPowerSources>3<"), HasSubstr("<WWANAntenna>true<"),
                      HasSubstr("<PreferredMobileOperatorSetting>0005<"), HasSubstr("<LANWANSwitching>true<")));
}

TEST_F(CommandObjects, WirelessSwitchesOnlyTheRadioThatWasNamed) {
    const struct {
        std::string bios;
        const char* command;
        Value value;
        HResult result;
        const char* write;
    } rows[] = {
        {kWireless4Bios, "All.Enabled", kTrue, kOk, "2 1B 01 00 FE 01\n"},
        {kWireless4Bios, "WWAN.Enabled", kFalse, kOk, "2 1B 01 00 05 00\n"},
        {kWireless4Bios, "Bluetooth.Enabled", kTrue, PELM_E_NO_DATA, ""},
        {kWireless4Bios, "WLAN.Enabled", VariantBool{1}, PELM_E_INVALID_ARG, ""},
        {"2 1B 6\n" + kWireless4Bios, "WLAN.Enabled", kTrue, 0x80000006, "2 1B 01 00 02 01\n"},
        {kWireless4Bios, "SetDeviceState", StateDocument("on", "5"), kOk, "2 1B 01 00 05 01\n"},
        {kWireless4Bios, "SetDeviceState", StateDocument("on", "261"), PELM_E_BAD_VALUE, ""},
        {kWireless4Bios, "SetDeviceState", kTrue, PELM_E_INVALID_ARG, ""},
        {kLegacyBios, "WLAN.Enabled", kTrue, PELM_E_OUTOFMEMORY, ""},
        {kLegacyBios, "SetDeviceState", StateDocument("off", "0"), kOk, "2 05 00 01 00 00\n"},
        {kLegacyBios, "SetDeviceState", StateDocument("on", "2"), kOk, "2 05 04 04 00 00\n"},
        {kLegacyBios, "SetDeviceState", StateDocument("on", "255"), kOk, "2 05 08 08 00 00\n"},
        {kLegacyBios, "SetDeviceState", StateDocument("on", "3"), PELM_E_INVALID_ARG, ""},
        {"1 0E -\n" + kLegacyBios, "SetDeviceState", StateDocument("on", "0"), PELM_E_NO_DATA, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(&row - rows);
        SetBios(row.bios);
        WirelessGenerations generations;
        EXPECT_EQ(CWireless{generations}.Set(u"Wireless." + Widen(row.command), row.value), row.result);
        const std::string calls = BiosCalls();
        const size_t write = calls.find("\n2 ");
        EXPECT_EQ(write == calls.npos ? "" : calls.substr(write + 1), row.write);
    }
}

TEST_F(CommandObjects, EachCallThatThePolicyAdmitsLeavesAWarning) {
    pc.Write("registry.toml", "['SOFTWARE\\Policies\\Brakton\\Tarn Ostraline']\nAllowUnsignedAssemblies = 1\n");
    CallerGate gate{"unsigned", {}};
    gate.Allows(false);
    pc.Write("registry.toml", "");
    EXPECT_TRUE(gate.Allows(true));
    const std::string warning =
        "Tarn Ostraline: Tarn Ostraline is allowing assemblies that have not been signed by Tarn. This is due to "
        "the policy set by the local administrator of this machine.\n";
    EXPECT_EQ(pc.Read("eventlog.txt"), warning + warning);
}

TEST(WirelessBlocks, ListsEndWithTheirBlock) {
    const auto repeated = [](const Bytes& entry, size_t count) {
        Bytes block;
        while (count--)
            block.insert(block.end(), entry.begin(), entry.end());
        block.resize(128);
        return block;
    };
    EXPECT_EQ(DecodeEnumerationLegacy(0, repeated(Bytes(10, 1), 13)).entries.size(), 12u);
    EXPECT_EQ(DecodeEnumerationLegacy(0, repeated(Bytes(6, 2), 17)).entries.size(), 16u);
    EXPECT_EQ(DecodeEnumerationW4(Bytes(128, 9)).entries.size(), 7u);
    EXPECT_EQ(DecodeSummaryLegacy(0, Bytes(128, 3)).devices[WirelessDeviceType::Wwan]->BusText(),
              "Unknown(0x00000003)");
}

}  // namespace
}  // namespace trv::sysprobe
