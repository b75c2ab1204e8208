#include "tests/rig/wine_test.h"

#include "platform/format.h"

namespace trv::test {
namespace {

constexpr char kProductKey[] = R"(HKEY_LOCAL_MACHINE\Software\Wow6432Node\Trelvane)";
constexpr char kControlSet[] = R"(HKEY_LOCAL_MACHINE\System\CurrentControlSet)";
constexpr char kComPortClass[] = R"(Control\DeviceClasses\{86E0D1E0-8089-11D0-9CE4-08003E301F73})";

}  // namespace

WineTest::WineTest() {
    ImportRegistry(Format("[-%s]\n[-%s\\Enum\\USB\\VID_1234&PID_9999]\n[-%s\\%s]\n", kProductKey, kControlSet,
                          kControlSet, kComPortClass));
    pc.Write("defaults.reg", Shipped("settings-x64.reg"));
    EXPECT_EQ(Wine({"reg", "import", WinePath(pc.Path("defaults.reg"))}).exitCode, 0);
    SetSettings("\"TrelvanePath\"=" + RegText(WinePath(pc.Folder())));

    SetSettings(
        "\"Port\"=dword:00000000\n\"Nbx_DbgLogEn\"=dword:00000001\n\"Nbx_DbgLogLevel\"=dword:0000007c\n"
        "\"Nbx_DbgLogFile\"=" +
        RegText(WinePath(pc.Path("trelvane.log"))));
    AddComPort(40, "Mobile Broadband Management Port", modem.PortPath());
}

WineTest::~WineTest() {
    if (m_installed)
        StopService();
}

RunResult WineTest::Wine(const std::vector<std::string>& command, const std::string& folder) {
    return RunProgram(UnderWine(command), folder);
}

void WineTest::ImportRegistry(const std::string& lines) const {
    pc.Write("import.reg", "REGEDIT4\n\n" + lines + "\n");
    const RunResult import = Wine({"reg", "import", WinePath(pc.Path("import.reg"))});
    EXPECT_EQ(import.exitCode, 0) << import.output;
}

void WineTest::SetSettings(const std::string& lines) const {
    ImportRegistry(Format("[%s]\n%s", kProductKey, lines));
}

std::string WineTest::RegText(std::string_view text) {
    std::string value = "\"";
    for (const char c : text)
        value += c == '\\' || c == '"' ? std::string{'\\', c} : std::string{c};
    return value + "\"";
}

void WineTest::AddComPort(int number, const std::string& description, const std::string& path) const {
    const std::string instance = Format(R"(USB\VID_1234&PID_9999\%d)", number);
    const std::string device = Format(R"(%s\Enum\%s)", kControlSet, instance);
    const std::string interface = Format(R"(%s\%s\Port%d)", kControlSet, kComPortClass, number);
    ImportRegistry(Format(R"([%s]
"ClassGUID"="{4D36E978-E325-11CE-BFC1-08002BE10318}"
"DeviceDesc"=%s
[%s\Device Parameters]
"PortName"="COM%d"
[%s]
"DeviceInstance"=%s
[%s\#]
"SymbolicLink"="Port%d"
[%s\#\Control]
"Linked"=dword:00000001)",
                          device, RegText(description), device, number, interface, RegText(instance), interface,
                          number, interface));

    const std::string link = Format("%s/dosdevices/com%d", std::getenv("WINEPREFIX"), number);
    unlink(link.c_str());
    EXPECT_EQ(symlink(path.c_str(), link.c_str()), 0) << link;
}

void WineTest::StartService(const std::string& program) {
    // One that an interrupted run left behind would be in the way.
    Wine({"net", "stop", "TrelvaneService"});
    Wine({program, "delete"});
    const RunResult install = Wine({program, "install", WinePath(program)});
    ASSERT_EQ(install.exitCode, 0) << install.output;
    m_installed = true;
    const RunResult start = Wine({"net", "start", "TrelvaneService"});
    ASSERT_EQ(start.exitCode, 0) << start.output;
    ConnectClient(++m_starts);
}

void WineTest::StartWithModem() {
    modem.Plug();
    StartService();
    Settle();
    modem.ClearCommands();
}

void WineTest::StopService() {
    m_installed = false;
    Wine({"net", "stop", "TrelvaneService"});
    EXPECT_TRUE(Eventually([this] { return CountInLog("Execution ended successfully") >= m_starts; }));
    const RunResult removal = Wine({WindowsBinary("Trelvane.exe"), "delete"});
    EXPECT_THAT(removal.output, testing::HasSubstr("Service deleted successfully"));
    // The service manager forgets it only when its process has ended.
    EXPECT_TRUE(Eventually([] {
        return Wine({WindowsBinary("Trelvane.exe"), "delete"}).output.find("(1060)") != std::string::npos;
    }));
}

}  // namespace trv::test
