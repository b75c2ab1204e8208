#include "installer/sysprobe/detection.h"

#include <gmock/gmock.h>

#include "installer/sysprobe/utility/smbios_reader.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "tests/installer/sysprobe/pc_builders.h"
#include "tests/support/posix/child_process.h"
#include "tests/support/test_pc.h"

namespace trv::test {
namespace {

using testing::HasSubstr;
using testing::Not;

constexpr auto kAnsiIni = "ProgramData/Brakton/sysprobe_ANSI.ini";
constexpr auto kUnicodeIni = "ProgramData/Brakton/sysprobe.ini";
constexpr auto kLog = "AppData/zvkLog/sysprobe.log";

std::string Probe(std::vector<std::string> options) {
    options.insert(options.begin(), LinuxBinary("sysprobe"));
    const RunResult run = RunProgram(options);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return run.output;
}

/// Entries are separated by '|'.
std::string Ini(const std::string& wireless, const std::string& values, const std::string& features,
                const std::string& system) {
    std::string text;
    for (const char character : "[Information]|||[Wireless]|" + wireless + "||[Values]|" + values +
                                    "||[Features]|" + features + "||[System]|" + system)
        character == '|' ? text.append("\r\n") : text.append(1, character);
    return text;
}

std::string Values(const std::string& id, const std::string& model, const std::string& brand, int portable = 0,
                   int wireless4 = 0) {
    return "IS_TARN_FAMILY=1|TARN_MACHINE_ID=" + id + "|MODEL_NAME=" + model + "|BRAND_ID_EX=" + brand +
           "|IS_PORTABLE=" + std::to_string(portable) + "|IS_WIRELESS_4=" + std::to_string(wireless4) + "|";
}

const std::string kDefaultValues =
    "IS_TARN_FAMILY=0|TARN_MACHINE_ID=UNKNOWN|MODEL_NAME=UNKNOWN|BRAND_ID_EX=UNKNOWN|IS_PORTABLE=0|IS_WIRELESS_4=0|";
const std::string kNoFeatures =
    "EFI_SWIFTPANE2=0|EFI_SWIFTPANE3=0|EFI_RAPIDGLASS3=0|FVE=0|UUK=0|WEBCAM=0|PB_PRODUCTIVITY=0|ACCELEROMETER=0|";
const std::string kNoRadios = "WLAN=0|BLUETOOTH=0|WWAN=0|GPS=0|";
const std::string kWlanIds =
    "WLAN_PCI_VENDORID=01AB|WLAN_PCI_DEVICEID=4232|WLAN_PCI_SUBVENDORID=103C|WLAN_PCI_SUBSYSTEMID=1311|";

TEST(Sysprobe, WritesWhatThePcReports) {
    const struct {
        const char* name;
        std::string smbios, bios;
        bool accelerometer;
        std::string ini;  // In Latin-1.
    } pcs[] = {
        {"generation 4",
         SmbiosStructure(0, 0x18, {{0x0E, 1}}, {"BIOS"}) +
             SystemStructure(" brakton ", "Caf\xE9 14", "7e5d_2841qt") + BoardStructure(" 30C5h ") +
             SmbiosStructure(3, 0x0D, {{0x05, 0x8A}}),
         kWireless4Bios + "1 0D 0 0C 04\n20000 1E 0 88 04\n1 04 0 03\n", true,
         Ini("WLAN=1|BLUETOOTH=0|WWAN=1|GPS=1|" + kWlanIds + "WWAN_USB_VENDORID=0BC6|WWAN_USB_DEVICEID=1903|",
             Values("30C5", "Caf\xE9 14", "100", 1, 1),
             "EFI_SWIFTPANE2=1|EFI_SWIFTPANE3=1|EFI_RAPIDGLASS3=1|FVE=1|UUK=1|WEBCAM=0|PB_PRODUCTIVITY=0|"
             "ACCELEROMETER=1|",
             "DOCKED=1|")},
        {"legacy laptop with a hostile model name",
         SystemStructure("VORANTE", "X [2]\r\nGPS=1\t", "7E5D_2840RW") + BoardStructure("7008") +
             SmbiosStructure(3, 0x0D, {{0x05, 9}}),
         kLegacyBios + "1 0D 0 80 02\n20000 03 0 20\n20000 1E 0 00 04\n1 04 0 02\n", false,
         Ini("WLAN=1|BLUETOOTH=1|WWAN=1|GPS=1|" + kWlanIds +
                 "BLUETOOTH_USB_VENDORID=03F0|BLUETOOTH_USB_DEVICEID=171D|WWAN_USB_VENDORID=0BC6|"
                 "WWAN_USB_DEVICEID=1900|",
             Values("7008", "X [2]  GPS=1", "200"),
             "EFI_SWIFTPANE2=0|EFI_SWIFTPANE3=0|EFI_RAPIDGLASS3=0|FVE=1|UUK=0|WEBCAM=1|PB_PRODUCTIVITY=1|"
             "ACCELEROMETER=0|",
             "DOCKED=0|")},
        {"another maker, no helper", SystemStructure("Brakton Inc", "M", "F") + BoardStructure("30C5"), "",
         true, Ini("", kDefaultValues, "ACCELEROMETER=1|", "")},
        {"tablet whose table is cut in the board's strings, BIOS that answers with errors",
         SmbiosStructure(0, 0x18, {{0x10, 0x08}}) + SystemStructure("Brakton", "Slate", "7E5D_2841QT") +
             BoardStructure("30C5").substr(0, 22),
         "1 0D 5 FF FF\n20000 03 5 FF\n1 1B 5 FF FF FF\n1 05 5 FF\n1 0E 5 02 03 01 01 01 01\n1 04 5 01\n",
         false, Ini(kNoRadios, Values("UNKNOWN", "Slate", "0"), kNoFeatures, "")},
        {"short structures and a string number beyond the set, calls that fail",
         SmbiosStructure(0, 0x0F, {{0x0E, 1}}) + SmbiosStructure(1, 0x19, {{0x04, 1}, {0x05, 7}}, {"Brakton"}) +
             SmbiosStructure(2, 0x04, {}, {"\x01\x01"}) + SmbiosStructure(3, 0x04, {}, {"\x0A\x0A"}),
         "1 0D -\n20000 03 -\n1 1B -\n1 04 -\n" + kLegacyBios, false,
         Ini("", Values("", "", "0"), kNoFeatures, "")},
        {"a structure shorter than its header; twin, unknown and oversized answers",
         std::string{"\x7E\0\0\0\0\0", 6} + SystemStructure("Brakton", "M", "F"),
         "1 05 0 04\n1 0E 0  02 03 01 00 01 00  02 09 05 00 05 00  02 03 02 00 03 00  03 01 04 00 04 00  02 02 01\n"
         "1 04 0 01 00 00 00 00\n",
         false,
         Ini("WLAN=0|BLUETOOTH=0|WWAN=1|GPS=0|WWAN_USB_VENDORID=0002|WWAN_USB_DEVICEID=0003|", kDefaultValues,
             kNoFeatures, "")},
    };
    for (const auto& expected : pcs) {
        SCOPED_TRACE(expected.name);
        const TestPc pc;
        pc.Write("smbios.bin", expected.smbios);
        if (!expected.bios.empty())
            pc.Write("ProgramData/bios.txt", expected.bios);
        if (expected.accelerometer)
            os::CreateRegistryKey({"SYSTEM\\CurrentControlSet\\Enum\\ACPI\\ZVK0004"});

        EXPECT_EQ(Probe({"/qn", "OUTPUT_INI=1"}), "");
        EXPECT_EQ(pc.Read(kAnsiIni), expected.ini);
        std::string utf16;
        for (const char character : expected.ini)
            utf16 += {character, '\0'};
        EXPECT_EQ(pc.Read(kUnicodeIni), utf16);
    }
}

// A BIOS error makes the dock query fail, and its line says so.
TEST(Sysprobe, LogsWhatTheDockQueryReturns) {
    for (const auto& [answer, line] : {std::pair{"1 04 0 01\n", "dwRetCode: 0x00000000, hr: 0x00000000"},
                                       {"1 04 5 01\n", "dwRetCode: 0x00000005, hr: 0x80000005"}}) {
        const TestPc pc;
        pc.Write("smbios.bin", SmbiosStructure(0, 0x18, {{0x10, 0x08}}) +
                                   SystemStructure("Brakton", "Slate", "7E5D_2841QT") + BoardStructure("30C5"));
        pc.Write("ProgramData/bios.txt", answer);
        Probe({"/qn", "OUTPUT_INI=1"});
        EXPECT_THAT(pc.Read(kLog), HasSubstr(std::string{"CFeature::GetDockState Completed. "} + line))
            << answer;
    }
}

TEST(Sysprobe, ShowsProgressAndResultAndWritesFilesOnlyWhenAsked) {
    const TestPc pc;
    pc.Write(kAnsiIni, "earlier");
    const std::string text = Ini("", kDefaultValues, "ACCELEROMETER=0|", "");
    const std::string result = "Tarn Pelm Detect NULL\n" + text;

    EXPECT_EQ(Probe({}), "25%\n50%\n75%\n90%\n100%\n");
    EXPECT_EQ(Probe({"SHOW_UI=1"}), "25%\n50%\n75%\n90%\n" + result + "100%\n");
    EXPECT_EQ(Probe({"/qn", "SHOW_UI=1"}), result);
    EXPECT_EQ(pc.Read(kAnsiIni), "earlier");

    // One file that cannot be written costs nothing else.
    os::CreateFolders(pc.Path(kUnicodeIni));
    EXPECT_EQ(Probe({"/qn", "SHOW_UI=1", "OUTPUT_INI=1"}), result);
    EXPECT_EQ(pc.Read(kAnsiIni), text);
}

TEST(Sysprobe, StartsANewLogAsThePolicySays) {
    const TestPc pc;
    const os::RegistryPath policy{"Software\\Policies\\ZVKLOG"};
    const auto information = HasSubstr("] CsysprobeApp::InitInstance Completed\r\n");
    const auto error = HasSubstr("] utilMsiGetFeatures: Temp WMI Service Failed to install. lResult: -1\r\n");
    const auto logWith = [&](uint32_t value) {
        os::WriteRegistry(policy, "sysprobeSettings", value);
        Probe({"/qn"});
        return pc.Read(kLog);
    };

    Probe({"/qn"});
    EXPECT_THAT(pc.Read(kLog), AllOf(information, error));
    os::CreateRegistryKey(policy);
    EXPECT_THAT(logWith(0x12), AllOf(Not(information), error));
    EXPECT_THAT(logWith(0x01), AllOf(information, Not(error), Not(HasSubstr("Start of Logging"))));
    EXPECT_EQ(logWith(0), "");
}

TEST(Sysprobe, FallsBackToTheAcpiNameForTheFamily) {
    for (const auto& [subkey, isTarn] : {std::pair{"\\TARN__\\Table", true}, {"\\XTARN", false}, {"", false}}) {
        const TestPc pc;
        os::CreateRegistryKey({std::string{"HARDWARE\\ACPI\\RSDT"} + subkey});
        EXPECT_EQ(sysprobe::utilZvkIsTarnFamily(sysprobe::CzvkWmiSmBios{}), isTarn) << subkey;
    }
}

}  // namespace
}  // namespace trv::test
