// Launcher.exe on the real shell, SetupAPI and registry. The sub-installers are batch files.

#include <gmock/gmock.h>

#include <filesystem>

#include "platform/files.h"
#include "platform/format.h"
#include "platform/registry.h"
#include "tests/support/test_pc.h"
#include "tests/support/windows/program.h"

namespace trv {
namespace {

namespace fs = std::filesystem;

// Runs the launcher as a real process and checks its exit code and what it leaves on the machine.
// The fixture copies the program into a package folder whose name has spaces; a test adds files
// beside it, with Fanstall.ini choosing the sub-installers, then calls Run. Files and registry
// values are read back afterwards. Since the registry and the Windows folder are the machine's
// own, the destructor has to undo those changes.
constexpr os::RegistryPath kRunOnce{"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
                                    os::RegistryView::Native};
constexpr os::RegistryPath kDevice{"System\\CurrentControlSet\\Enum\\USB\\VID_4321&PID_00AB\\1",
                                   os::RegistryView::Native};
constexpr wchar_t kVersionFile[] = L"C:\\windows\\LauncherTest\\Deep\\Version.txt";

struct LauncherOnWindows : testing::Test {
    LauncherOnWindows() {
        fs::create_directories(os::ToWide(folder));
        fs::copy_file(os::ToWide(os::JoinPath(os::ProgramFolder(), "Launcher.exe")), os::ToWide(program));
    }

    ~LauncherOnWindows() override {
        // A RunOnce value left behind would be run by Windows at a later logon.
        os::DeleteRegistryValue(kRunOnce, "Fanstall");
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, os::ToWide(kDevice.path).c_str());
        std::error_code ignored;
        for (const char* path :
             {"C:\\ZURudoz", "C:\\windows\\LauncherTest", "C:\\windows\\system32\\Pellicant.DLL"})
            fs::remove_all(path, ignored);
    }

    void Add(const std::string& name, std::string_view content) const {
        pc.Write(kName + ("\\" + name), content);
    }

    DWORD Run() const { return test::Program{program}.Wait(); }

    static constexpr char kName[] = "My Driver Package";
    // The order of these members matters: folder is built from pc, and program from folder, before
    // the constructor's body uses them.
    const test::TestPc pc;
    const std::string folder = pc.Path(kName);
    const std::string program = folder + "\\Launcher.exe";
};

TEST_F(LauncherOnWindows, RunsFromAFolderWithSpacesAndReturnsTheFailureBits) {
    ASSERT_TRUE(os::CreateRegistryKey(kDevice));
    os::WriteRegistry(kDevice, "ClassGUID", u"{4D36E978-E325-11CE-BFC1-08002BE10318}");
    os::WriteRegistry(kDevice, "HardwareID",
                      std::vector<std::u16string>{u"USB\\VID_4321&PID_00AB", u"USB\\SECOND"});
    // The entry's command line arrives as %1, so each entry picks its own exit code.
    Add("Sub folder\\exit.bat", "@exit %1\r\n");
    std::string ini;
    // An entry's place in this list is its bit in the result. 3010 must count as success, and 256
    // as failure although its low byte is zero. SECOND is the device's second hardware ID and must
    // not match, or bit 4 would be set.
    for (const auto& [exitCode, pnp, os] : {std::tuple{1, "vid_4321&pid_00ab", "ANY"},
                                            {3010, "ANY", "ANY"},
                                            {0, "ANY", "ANY"},
                                            {256, "ANY", "XP64 Win7-64 WinServer200864"},
                                            {1, "SECOND", "ANY"},
                                            {1, "ANY", "XP32 Win7-32 WinServer200832"}}) {
        ini += Format(
            "[InvocationPathList]\r\n1={Sub folder\\exit.bat}\r\n[InvocationCmdLineList]\r\n1=%d\r\n"
            "[SupportedPnPList]\r\n1=%s\r\n[SupportedOS]\r\n1=%s\r\n",
            exitCode, pnp, os);
    }
    Add("Fanstall.ini", ini);

    // Only the entry for this kind of Windows runs: a 32-bit program sees a 64-bit one as an emulated process.
    BOOL emulated = FALSE;
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &emulated));
    const bool windows64 = sizeof(void*) == 8 || emulated;
    // Entry 0 fails in both cases, so 64-bit Windows gives 97000 + 1 + 8 = 97009 and 32-bit gives
    // 97000 + 1 + 32 = 97033.
    EXPECT_EQ(Run(), 97000u + (1u << 0) + (windows64 ? 1u << 3 : 1u << 5));
}

TEST_F(LauncherOnWindows, CopiesOverReadOnlyFilesAndSchedules) {
    Add("Fanstall.ini",
        "[Misc]\n0=LauncherTest\\Deep\n1=Version.txt\n[InvocationPathList]\n1=RunOnce\n"
        "[InvocationCmdLineList]\n1={Later.exe} /q\n[SupportedPnPList]\n1=ANY\n[SupportedOS]\n1=ANY\n");
    Add("Lowmarch\\bin\\agent", "agent");
    Add("Deliverables\\Pellicant.DLL", "library");
    Add("Version.txt", "old");
    ASSERT_EQ(Run(), 0u);

    EXPECT_EQ(os::ReadFile("C:\\ZURudoz\\Lowmarch\\bin\\agent"), "agent");
    EXPECT_EQ(os::ReadFile("C:\\windows\\system32\\Pellicant.DLL"), "library");
    std::u16string command;
    os::ReadRegistry(kRunOnce, "Fanstall", command);
    EXPECT_EQ(ToUtf8(command), '"' + folder + "\\Later.exe\" /q");

    Add("Version.txt", "new");
    // The first run left this copy in place; read-only, it would refuse a plain overwrite, so the
    // second run must also clear the attribute.
    ASSERT_TRUE(SetFileAttributesW(kVersionFile, FILE_ATTRIBUTE_READONLY));
    ASSERT_EQ(Run(), 0u);
    EXPECT_EQ(os::ReadFile(os::WideToUtf8(kVersionFile)), "new");
    EXPECT_FALSE(GetFileAttributesW(kVersionFile) & FILE_ATTRIBUTE_READONLY);
}

}  // namespace
}  // namespace trv
