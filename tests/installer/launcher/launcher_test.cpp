// The real program, in a package on the stand-in PC. The sub-installers are scripts that note how they were
// run.

#include <gmock/gmock.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "installer/launcher/ini_reader.h"
#include "installer/launcher/programs.h"
#include "installer/launcher/texts.h"
#include "platform/registry.h"
#include "tests/installer/sysprobe/pc_builders.h"
#include "tests/support/posix/child_process.h"
#include "tests/support/test_pc.h"

namespace trv::launcher {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;

TEST(LauncherIni, FollowsItsOwnRules) {
    struct Case {
        const char* text;
        IniRecords records;
    };
    for (const auto& [text, records] : std::initializer_list<Case>{
             {"", {}},
             {" Key = Value\t\r\n\r\n", {{"", ' ', "", "Key ", " Value"}}},
             {"[S] x\na=b=c", {{"", ' ', "S"}, {"", ' ', "S", "a", "b=c"}}},
             {"#[S]\n; 1=abc\n", {{"", '#', "S"}, {"", ';', "S", "1", "abc"}}},
             {"# one\nstray\n;two\n1=\n# dropped\n", {{"# one\n;two\n", ' ', "", "1", ""}}},
             {"1=C:\\S[2]\\x\n2=y\n", {{"", ' ', "=C:\\S[2", "", "C:\\S[2"}, {"", ' ', "=C:\\S[2", "2", "y"}}},
             {"[Open\n", {{"", ' ', "Open"}}},
         })
        EXPECT_EQ(IniReader::Parse(text), records) << text;

    const test::TestPc pc;
    pc.Write("ini", "[A]\n1=x\n=no entry\n[a]\n1=other\n[A]\n1=\xE9\n");
    const IniRecords entries = IniReader::GetSection("A", pc.Path("ini"));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(ValueAt(entries, 1), "é");
    EXPECT_EQ(IniReader::GetValue("1", "A", pc.Path("ini")), "x");
    EXPECT_EQ(IniReader::GetValue("1", "A", pc.Path("missing")), "");
}

TEST(LauncherIni, TheFirstPnpTokenEndsAtASpaceAndTheOthersAtABar) {
    EXPECT_THAT(PnpTokens("  "), ElementsAre());
    EXPECT_THAT(PnpTokens("A|B"), ElementsAre("A|B"));
    EXPECT_THAT(PnpTokens(" A |B C||D"), ElementsAre("A", "B C", "D"));
}

struct Launcher : testing::Test {
    Launcher() {
        fs::create_directories(folder);
        fs::copy_file(test::LinuxBinary("Launcher"), folder + "/Launcher");
    }

    void Add(const std::string& name, std::string_view content) const {
        pc.Write("My Package/" + name, content);
    }

    void AddScript(const std::string& name, const std::string& body) const {
        Add(name, "#!/bin/sh\ncd \"$TRELVANE_ROOT\"\n" + body + "\n");
        fs::permissions(folder + "/" + name, fs::perms::owner_exec, fs::perm_options::add);
    }

    void AddSetup(const std::string& name, int exitCode = 0) const {
        AddScript(name, Format("echo %s \"$@\" >> ran; exit %d", name, exitCode));
    }

    void SetPlatform(const char* gps, const char* machineId) const {
        pc.Write("ProgramData/Brakton/sysprobe_ANSI.ini",
                 Format("[Wireless]\r\nGPS=%s\r\nWWAN_USB_VENDORID=1234\r\nWWAN_USB_DEVICEID=0002\r\n\r\n\r\n"
                        "[Values]\r\nTARN_MACHINE_ID=%s\r\n",
                        gps, machineId));
    }

    struct Row {
        std::string path, commandLine = "", pnp = "ANY", os = "ANY";
    };
    void Instruct(const std::vector<Row>& rows, const std::string& misc = "") const {
        std::string ini = "[Misc]\n" + misc;
        for (const Row& row : rows) {
            ini += Format(
                "\n[InvocationPathList]\n1=%s\n[InvocationCmdLineList]\n1=%s\n[SupportedPnPList]\n1=%s\n"
                "[SupportedOS]\n1=%s\n",
                row.path, row.commandLine, row.pnp, row.os);
        }
        Add("Fanstall.ini", ini);
    }

    void AddSamplePackage() const {
        Add("Fanstall.ini", os::ReadFile(SAMPLE_INI).value());
        Add("Version.txt", "7.2");
        for (const char* name : {"Drivers/x86/Setup.exe", "Drivers/x64/Setup.exe", "Service/Setup.exe"})
            AddSetup(name);
    }

    /// The sub-installers that ran, a line each. Linux shows only the low byte of an exit code.
    std::string Run(uint32_t exitCode = 0) {
        os::RemoveFile(pc.Path("ran"));
        test::ChildProcess launcher{{folder + "/Launcher"}};
        launcher.Type("\n");
        EXPECT_EQ(launcher.Wait(), exitCode & 0xFF) << launcher.Output();
        console = launcher.Output();
        return pc.Read("ran");
    }

    std::string Log() const { return pc.Read("My Package/LogFile.txt"); }

    static std::string Scheduled(std::string_view name) {
        std::u16string command;
        os::ReadRegistry({"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce"}, name, command);
        return ToUtf8(command);
    }

    const test::TestPc pc;
    const std::string folder = pc.Path("My Package");
    std::string console;
};

TEST_F(Launcher, InstallsTheSamplePackageQuietly) {
    AddSamplePackage();
    Add("LogFile.txt", "of an earlier run");
    SetPlatform("1", "77");

    EXPECT_EQ(Run(), "Drivers/x86/Setup.exe /quiet\nService/Setup.exe /quiet /norestart\n");
    EXPECT_EQ(Scheduled("Fanstall"), '"' + folder + "\\Service\\Finish.exe\" /quiet");
    EXPECT_EQ(pc.Read("Windows/Trelvane/Versions/Version.txt"), "7.2");
    EXPECT_EQ(console, "Starting Tarn FANSTALL.\n");
    EXPECT_EQ(Log(), "Starting the FANSTALL.\r\n\r\nInstallation was a success.\r\n\r\n");
}

TEST_F(Launcher, AddsTheGpsAndSuspendParameters) {
    AddSamplePackage();
    SetPlatform("01", "77");
    EXPECT_THAT(Run(), HasSubstr("x86/Setup.exe /quiet GPS=0\n"));
    SetPlatform("1", "30a2");
    EXPECT_THAT(Run(), HasSubstr("x86/Setup.exe /quiet SELECTIVESUSPEND=0\n"));

    // Without sysprobe's file the PC has no GPS, and its empty machine ID occurs in any list.
    fs::remove_all(pc.Path("ProgramData"));
    pc.Write("devices.toml", "[[device]]\nhardware_ids = ['USB\\VID_1234&PID_0003']");
    EXPECT_THAT(Run(), HasSubstr("x86/Setup.exe /quiet GPS=0 SELECTIVESUSPEND=0\n"));

    // An empty machine ID occurs in an empty list too; another ID does not.
    std::string ini = os::ReadFile(SAMPLE_INI).value();
    const std::string ids = "SelectiveSuspendMachineIDs=30A1 30A2";
    ini.replace(ini.find(ids), ids.size(), "SelectiveSuspendMachineIDs=");
    Add("Fanstall.ini", ini);
    EXPECT_THAT(Run(), HasSubstr("x86/Setup.exe /quiet GPS=0 SELECTIVESUSPEND=0\n"));
    SetPlatform("1", "");
    EXPECT_THAT(Run(), HasSubstr("x86/Setup.exe /quiet SELECTIVESUSPEND=0\n"));
    SetPlatform("1", "30a2");
    EXPECT_THAT(Run(), HasSubstr("x86/Setup.exe /quiet\n"));
}

TEST_F(Launcher, SelectsByBiosIdDeviceAndMachineId) {
    SetPlatform("1", "30a1");
    pc.Write("devices.toml",
             "[[device]]\n[[device]]\nhardware_ids = ['USB\\VID_9&PID_AB&REV_1', 'USB\\SECOND']");
    AddSetup("Setup.exe");
    const std::vector<Row> rows{{"{Setup.exe}", "bios", "nothing vid_1234&pid_0002"},
                                {"{Setup.exe}", "device", "vid_9&pid_ab"},
                                {"{Setup.exe}", "second id", "SECOND"},
                                {"{Setup.exe}", "no token", ""},
                                {"{Setup.exe}", "other system", "ANY", "Win732 XP32"},
                                {"{Setup.exe}", "any", "company"}};
    const std::string withoutBios = "Setup.exe device\nSetup.exe any\n";
    const std::string all = "Setup.exe bios\n" + withoutBios;
    for (const auto& [misc, ran] : {std::pair<std::string, std::string>{"", all},
                                    {"2=true", withoutBios},
                                    {"2=TRUE\n3=\n4=", all},
                                    {"2=\n3=\n4=30a1", all},
                                    {"2=\n3=\n4=30A1", ""},
                                    {"2=\n3=\n4=30a1 30a2", ""}}) {
        Instruct(rows, "0=\n1=\n" + misc);
        EXPECT_EQ(Run(), ran) << misc;
    }
}

TEST_F(Launcher, ActsOnWhatTheRealSysprobeFinds) {
    fs::copy_file(test::LinuxBinary("sysprobe"), folder + "/sysprobe");
    pc.Write("smbios.bin",
             test::SystemStructure("Brakton", "Model [14]", "7E5D_2841QT") + test::BoardStructure("30C5"));
    pc.Write("devices.toml", "[[device]]\nhardware_ids = ['USB\\VID_9&PID_AB']");
    AddSetup("Good.exe");
    AddSetup("Bad.exe", 1);
    Instruct({{"{Bad.exe}", "bios", "VID_0BC6&PID_1903"},
              {"{Good.exe}", "device", "VID_9&PID_AB"},
              {"{Good.exe}", "other system", "ANY", "Win7-64"},
              {"{Bad.exe}", "system", "ANY", "Win7-32"}},
             "0=\n1=\n2=\n3=30C5\n4=30C5\n[GPS-Disable]\n0=\n1=NOGPS\n[Selective-Suspend-Option]\n0=\n1=AWAKE");

    pc.Write("ProgramData/bios.txt", test::kWireless4Bios);
    EXPECT_EQ(Run(97009), "Bad.exe bios\nGood.exe device AWAKE\nBad.exe system\n");

    // A BIOS that answers nothing.
    pc.Write("ProgramData/bios.txt", "");
    EXPECT_EQ(Run(97008), "Good.exe device NOGPS AWAKE\nBad.exe system\n");
}

TEST_F(Launcher, KnowsEachWindowsByOneTag) {
    AddSetup("Setup.exe");
    std::vector<Row> rows;
    for (const char* tag :
         {"XP32", "XP64", "vista32", "Win7-32", "Win7-64", "WinServer200832", "WinServer200864"})
        rows.push_back({"{Setup.exe}", tag, "ANY", tag});
    Instruct(rows);
    for (const auto& [windows, tag] : {std::pair{"major = 5", "XP32"},
                                       {"major = 10, bits = 64", "XP64"},
                                       {"minor = 0", "vista32"},
                                       {"bits = 64", "Win7-64"},
                                       {"workstation = false, bits = 64", "WinServer200864"},
                                       {"minor = 2", "WinServer200832"}}) {
        pc.Write("devices.toml", Format("windows = {%s}", windows));
        EXPECT_EQ(Run(), Format("Setup.exe %s\n", tag));
    }
}

TEST_F(Launcher, ReportsEveryChosenSubInstallerThatDidNotSucceed) {
    Add("DEBUG", "");
    Add("Version.txt", "7.2");
    AddSetup("Good.exe");
    AddSetup("Bad.exe", 1);
    Add("Unstartable.exe", "");
    const Row good{"{Good.exe}"}, bad{"{Bad.exe}"};
    std::vector<Row> many(30, {"{Bad.exe}", "", "absent"});
    many.insert(many.end(), 3, bad);

    for (const auto& [rows, exitCode] : {std::pair<std::vector<Row>, uint32_t>{{bad, good, good, bad}, 97009},
                                         {{good, {"{Missing.exe}"}, {"{Unstartable.exe}"}, {""}}, 97014},
                                         {{{"RunOnce", ""}}, 97001},
                                         {many, 97000 + (1 << 30)}}) {
        Instruct(rows, "0=\n1=Version.txt");
        Run(exitCode);
        EXPECT_THAT(console, HasSubstr(Format("Exit Value = %u\n", exitCode)));
        EXPECT_THAT(Log(), testing::EndsWith("The Installation was a Failure.\r\n\r\n"));
        EXPECT_FALSE(os::PathExists(pc.Path("Windows/Version.txt")));
    }

    Instruct({{"RunOnce", "Later.exe"}});
    pc.Write("registry.toml", "not a registry");
    Run(97001);
}

TEST_F(Launcher, SchedulesEachCommandUnderItsOwnNameWithTheProgramQuoted) {
    AddSetup("Set up.exe");
    const std::string longParameter(300, 'x');
    Instruct({{"runonce", "C:\\Other.exe " + longParameter},
              {"RunOnce", "{Set up.exe /a /b}"},
              {"RunOnce", "{Not yet}\\There.exe /a"},
              {"RunOnce", "\"{Set up.exe}\" /a"}});
    EXPECT_EQ(Run(), "");
    EXPECT_EQ(Scheduled("Fanstall"), "C:\\Other.exe " + longParameter);
    EXPECT_EQ(Scheduled("Fanstall2"), '"' + folder + "\\Set up.exe\" /a /b");
    EXPECT_EQ(Scheduled("Fanstall3"), '"' + folder + "\\Not yet\\There.exe\" /a");
    EXPECT_EQ(Scheduled("Fanstall4"), '"' + folder + "\\Set up.exe\" /a");
}

TEST_F(Launcher, CopiesTheAgentAndTheLibrariesEvenWithoutInstructions) {
    pc.Write("Windows/System32/QCWWAN2k.dll", "old");
    Add("Lowmarch/bin/agent", "agent");
    Add("Deliverables/QCWWAN2k.dll", "second");
    Run();
    EXPECT_EQ(pc.Read("ZURudoz/Lowmarch/bin/agent"), "agent");
    EXPECT_EQ(pc.Read("Windows/System32/QCWWAN2k.dll"), "old");

    Add("Deliverables/Pellicant.DLL", "first");
    Run();
    EXPECT_EQ(pc.Read("Windows/System32/Pellicant.DLL"), "first");
    EXPECT_EQ(pc.Read("Windows/System32/QCWWAN2k.dll"), "second");
}

TEST_F(Launcher, DebugModeTellsEveryStep) {
    Add("DEBUG", "");
    AddSetup("sysprobe.exe");
    AddSetup("Setup.exe", 2);
    SetPlatform("1", "77");
    Instruct({{"D:\\Gone\\Setup.exe", "/q", "PID_0002", "win7-32"}, {"{Setup.exe}", "", "Any", "xp32"}}, "0=V");

    EXPECT_EQ(Run(97001), "sysprobe.exe /qn OUTPUT_INI=1\nSetup.exe /q\n");
    for (size_t at; (at = console.find(folder)) != console.npos;)
        console.replace(at, folder.size(), "P:");
    EXPECT_EQ(console, R"(Starting Tarn FANSTALL.
SysProbe.exe Done: P:\sysprobe.exe  /qn OUTPUT_INI=1
Got Tarn Machine ID from sysprobe_ANSI.ini [77]
Current Directory:[P:]
ID From BIOS:[VID_1234&PID_0002]
GPS Supported
Could not copy the file / Directory because the source Lowmarch does not exist.
Misc Section Contents:
i = 0:V
ProcessMISCSectionField:0: [V]
Directory Created: C:\Windows\V
ProcessMISCSectionField:1: []
Version File to be copied To: C:\Windows\V\
Version File to be copied From: P:\
ProcessMISCSectionField:2: []
SkipBIOSCallDevDetect Value from File: []
ProcessMISCSectionField:3: []
InvocationPathList Section Contents:
i = 0:D:\Gone\Setup.exe
i = 1:{Setup.exe}
Confirmed: ANY PnP ID is NOT acceptable
Checking whether Machine has OS: [win7-32]
Found OS MATCH on machine: [WIN7-32]
PnP ID  found: PID_0002
NOT Adding Selective Suspend Disabling Parameter
Installation path NOT FOUND for Sub-Installer : D:\GONE\SETUP.EXE
 Retrying...
Calling: P:\SETUP.EXE /q )"
                       R"(
Sub-Installer Done: P:\SETUP.EXE /q
Confirmed: ANY PnP ID is acceptable
Checking whether Machine has OS: [xp32]
Does not match OS on machine: [WIN7-32]
PnP ID Not found: Any OR OS Not supported: XP32
Exit Value = 97001
Press any key to continue
)");
    EXPECT_THAT(Log(), HasSubstr("\r\nSub-Installer returned a failing Error Code.\r\n\r\n"));
}

TEST_F(Launcher, ASubInstallerThatOverrunsFailsAndIsLeftRunning) {
    AddScript("Slow.exe",
              "touch started; until [ -e go ] || [ ! -e started ]; do sleep 0.01; done; touch finished");
    std::atomic<bool> returned = false;
    const std::jthread clock{[&] {
        EXPECT_TRUE(test::Eventually([&] {
            os::AdvanceClock(100000);
            return returned.load();
        }));
    }};
    EXPECT_EQ(RunSubInstaller({.folder = folder}, folder + "\\Slow.exe", ""), Outcome::Failed);
    returned = true;

    pc.Write("go", "");
    EXPECT_TRUE(test::Eventually([&] { return os::PathExists(pc.Path("finished")); }));
}

}  // namespace
}  // namespace trv::launcher
