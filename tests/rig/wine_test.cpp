/*
 * Runs the Windows service under Wine against the simulated modem. The constructor clears what an
 * earlier test left in the shared prefix, imports the shipped defaults, overrides some settings
 * and registers COM40 for the modem. StartService() installs and starts the service, then finds
 * its port in the log; StopService() waits for its closing line there, both counted by m_starts.
 * The destructor stops a service that is still installed.
 */
#include "tests/rig/wine_test.h"

#include <filesystem>
#include <fstream>

#include "platform/format.h"

namespace trv::test {
namespace {

// The key that the 32-bit service reads: a 32-bit Windows has no Wow6432Node.
const std::string kProductKey = Windows32Bit() ? R"(HKEY_LOCAL_MACHINE\Software\Trelvane)"
                                               : R"(HKEY_LOCAL_MACHINE\Software\Wow6432Node\Trelvane)";
constexpr char kControlSet[] = R"(HKEY_LOCAL_MACHINE\System\CurrentControlSet)";
constexpr char kComPortClass[] = R"(Control\DeviceClasses\{86E0D1E0-8089-11D0-9CE4-08003E301F73})";
// The classes of the fake Mobile Broadband API, which a Windows program that the test killed may have left
// registered: the programs of the next test would find them.
constexpr char kFakeClasses[] =
    "[-HKEY_CLASSES_ROOT\\CLSID\\{BDFEE05B-4418-11DD-90ED-001C257CCFF1}]\n"
    "[-HKEY_CLASSES_ROOT\\CLSID\\{BDFEE05C-4418-11DD-90ED-001C257CCFF1}]\n";

}  // namespace

WineTest::WineTest() {
    // A minus before a key deletes it with all below it. This has to come first, or it would wipe
    // the settings and the port written next.
    ImportRegistry(Format("[-%s]\n[-%s\\Enum\\USB\\VID_1234&PID_9999]\n[-%s\\%s]\n%s", kProductKey, kControlSet,
                          kControlSet, kComPortClass, kFakeClasses));
    pc.Write("defaults.reg", Shipped(Windows32Bit() ? "settings-x86.reg" : "settings-x64.reg"));
    EXPECT_EQ(Wine({"reg", "import", WinePath(pc.Path("defaults.reg"))}).exitCode, 0);
    SetSettings("\"TrelvanePath\"=" + RegText(WinePath(pc.Folder())));

    // Imported after the defaults, so these win. The log must be on, as ConnectClient() reads the
    // port from it.
    SetSettings(
        "\"Port\"=dword:00000000\n\"Nbx_DbgLogEn\"=dword:00000001\n\"Nbx_DbgLogLevel\"=dword:0000007c\n"
        "\"Nbx_DbgLogFile\"=" +
        RegText(WinePath(pc.Path("trelvane.log"))));
    AddComPort(40, "Mobile Broadband Management Port", modem.PortPath());
}

WineTest::~WineTest() {
    // Runs before the base class's destructor, so a failure while stopping still makes that one
    // keep the log.
    if (m_installed)
        StopService();
    ImportRegistry(kFakeClasses);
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

// Puts a backslash before each backslash and quote: C:\pc becomes "C:\\pc".
std::string WineTest::RegText(std::string_view text) {
    std::string value = "\"";
    for (const char c : text)
        value += c == '\\' || c == '"' ? std::string{'\\', c} : std::string{c};
    return value + "\"";
}

// Number 40 gives the device USB\VID_1234&PID_9999\40, the name COM40 and the interface Port40,
// whose DeviceInstance leads back to the device. That value needs RegText() for its backslashes;
// in key lines they stay single.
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
    // symlink() fails on an existing name, which an earlier test in this prefix may have left.
    unlink(link.c_str());
    EXPECT_EQ(symlink(path.c_str(), link.c_str()), 0) << link;
}

void WineTest::StartService(const std::string& program) {
    // One that an interrupted run left behind would be in the way.
    Wine({"net", "stop", "TrelvaneService"});
    Wine({program, "delete"});
    const RunResult install = Wine({program, "install", WinePath(program)});
    ASSERT_EQ(install.exitCode, 0) << install.output;
    // Set before the start, so that the destructor also removes a service that was installed but
    // did not start.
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

pid_t WineTest::ServiceProcess() {
    // A file that cannot be opened gives an empty text, so entries of /proc that are no process do
    // not match.
    const auto text = [](const std::filesystem::path& file) {
        std::ifstream in{file};
        return std::string{std::istreambuf_iterator<char>{in}, {}};
    };
    // Wine names each process after its program; the prefix tells this test's service from those of the tests
    // that run beside it.
    const std::string prefix = std::string{"WINEPREFIX="} + std::getenv("WINEPREFIX") + '\0';
    for (const auto& entry : std::filesystem::directory_iterator{"/proc"}) {
        // Variables end in NUL, and one in front lets the first match too. With a NUL on both
        // sides, /tmp/w1 does not match /tmp/w10.
        const std::string environment = '\0' + text(entry.path() / "environ");
        // The kernel ends comm with a newline. The argument servicemode rules out runs such as
        // install.
        if (text(entry.path() / "comm") == "Trelvane.exe\n" &&
            text(entry.path() / "cmdline").find("servicemode") != std::string::npos &&
            environment.find('\0' + prefix) != std::string::npos)
            return std::stoi(entry.path().filename());
    }
    throw std::runtime_error{"the service is not running"};
}

int32_t WineTest::AccessViolationCode() {
    // Signed, like the words of a packet: 0xC0000005 becomes -1073741819.
    return static_cast<int32_t>(Windows32Bit() ? 0xC000001D : 0xC0000005);
}

void WineTest::StopService() {
    // Cleared first, so that the destructor does not stop the service again.
    m_installed = false;
    Wine({"net", "stop", "TrelvaneService"});
    // After a second start, two such lines are needed.
    EXPECT_TRUE(Eventually([this] { return CountInLog("Execution ended successfully") >= m_starts; }));
    const RunResult removal = Wine({WindowsBinary("Trelvane.exe"), "delete"});
    EXPECT_THAT(removal.output, testing::HasSubstr("Service deleted successfully"));
    // The service manager forgets it only when its process has ended.
    EXPECT_TRUE(Eventually([] {
        // Error 1060 means that no such service exists; until then the delete is tried again.
        return Wine({WindowsBinary("Trelvane.exe"), "delete"}).output.find("(1060)") != std::string::npos;
    }));
}

}  // namespace trv::test
