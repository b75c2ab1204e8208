#include <gmock/gmock.h>

#include <filesystem>

#include "installer/sysprobe/commands/wireless.h"
#include "installer/sysprobe/moravid/windows/contract.h"
#include "installer/sysprobe/utility/file_version.h"
#include "installer/sysprobe/utility/registry_value.h"
#include "installer/sysprobe/utility/system.h"
#include "installer/sysprobe/utility/windows/service_control.h"
#include "installer/sysprobe/windows/dialog.h"
#include "platform/files.h"
#include "tests/installer/sysprobe/pc_builders.h"
#include "tests/support/test_pc.h"
#include "tests/support/windows/program.h"

#include <commctrl.h>

namespace trv::sysprobe {
namespace {

using test::Eventually;
using test::Program;
using testing::HasSubstr;
using testing::Not;

const std::string kMakerFolder = "C:\\Program Files\\Brakton";
const std::string kClassKey = "Software\\Classes\\CLSID\\{F5539356-2F02-40D4-999E-FA61F45FE12E}";
const auto kFoundTheModem = HasSubstr("WWAN_USB_VENDORID=0BC6\r\nWWAN_USB_DEVICEID=1903\r\n");

std::string Binary(const char* name) {
    return os::JoinPath(os::ProgramFolder(), name);
}

std::string DataFile(const char* name) {
    return os::JoinPath(os::CommonAppDataFolder(), name);
}

std::string Content(const std::string& path) {
    return os::ReadFile(path).value_or("");
}

std::string Ini() {
    return Content(DataFile("Brakton\\sysprobe_ANSI.ini"));
}

std::string Log() {
    return Content(UserAppDataFolder() + "\\zvkLog\\sysprobe.log");
}

void Probe(const char* program) {
    EXPECT_EQ(Program(Binary(program), "/qn OUTPUT_INI=1").Wait(), 0u);
}

/// A dialog of sysprobe that is on the screen.
HWND FindDialog(bool withOkButton) {
    const std::wstring title =
        os::ToWide("Tarn Pelm Detect " + CzvkVersion::GetFileVersion(Binary("sysprobe.exe")));
    HWND window = nullptr;
    const bool found = Eventually([&] {
        while ((window = FindWindowExW(nullptr, window, L"#32770", title.c_str()))) {
            if (IsWindowVisible(window) && (GetDlgItem(window, IDOK) != nullptr) == withOkButton)
                return true;
        }
        return false;
    });
    EXPECT_TRUE(found);
    return window;
}

class SysprobeOnWindows : public testing::Test {
protected:
    SysprobeOnWindows() {
        Wipe();
        os::WriteFileAtomically(DataFile("bios.txt"), test::kWireless4Bios + "1 04 0 01\n");
    }

    ~SysprobeOnWindows() override {
        if (!m_helper.empty())
            Program(m_helper, "/UnRegServer").Wait();
        EXPECT_TRUE(Eventually([] { return !IsServiceRegistered(); }));
        Wipe();
    }

    /// Registers the helper with the table-driven BIOS in a folder below the maker's.
    void InstallHelper(const std::string& folder) {
        const os::Unique<HMODULE, FreeLibrary> carrier{LoadLibraryExW(
            os::ToWide(Binary("sysprobe_with_table.exe")).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)};
        const HRSRC resource =
            FindResourceExW(carrier.Get(), MAKEINTRESOURCEW(300), MAKEINTRESOURCEW(206), 1033);
        ASSERT_TRUE(resource);
        m_helper = kMakerFolder + '\\' + folder + "\\moravid.exe";
        os::CreateFolders(os::FolderOf(m_helper));
        os::WriteFileAtomically(m_helper, {static_cast<const char*>(LoadResource(carrier.Get(), resource)),
                                           SizeofResource(carrier.Get(), resource)});
        ASSERT_EQ(Program(m_helper, "/Service").Wait(), 0u);
    }

    static void Wipe() {
        std::error_code ignored;
        for (const std::string& path :
             {kMakerFolder, DataFile("Brakton"), DataFile("bios.txt"), DataFile("bios-calls.txt")})
            std::filesystem::remove_all(os::ToWide(path), ignored);
    }

    std::string m_helper;
};

TEST_F(SysprobeOnWindows, InstallsItsHelperForTheRunAndLeavesNothing) {
    Probe("sysprobe_with_table.exe");
    EXPECT_THAT(Ini(), AllOf(kFoundTheModem, HasSubstr("DOCKED=1\r\n"))) << Log();
    EXPECT_THAT(Log(),
                AllOf(HasSubstr("Temp WMI Service Uninstalled Successfully"), Not(HasSubstr("Non-elevated"))));

    EXPECT_FALSE(IsServiceRegistered());
    std::string appId;
    EXPECT_EQ(CzvkReg(kClassKey, "AppID").GetStringValue(200, appId), ERROR_FILE_NOT_FOUND);
    for (const auto& entry : std::filesystem::recursive_directory_iterator{kMakerFolder})
        EXPECT_EQ(entry.path().filename(), "Shared");
}

TEST_F(SysprobeOnWindows, TheShippedHelperReplacesALeftoverAndCallsNoBios) {
    InstallHelper("moravid-{cut short}");
    Probe("sysprobe.exe");
    EXPECT_THAT(Log(), HasSubstr("zvkExecMethodEx Exception. Error: 0x80004001"));
    EXPECT_THAT(Ini(), AllOf(HasSubstr("[Wireless]\r\n\r\n"), HasSubstr("WEBCAM=0"), Not(HasSubstr("DOCKED"))));
    EXPECT_FALSE(IsServiceRegistered());
}

TEST_F(SysprobeOnWindows, LeavesSomeoneElsesHelperAlone) {
    const os::Handle anotherRun{CreateEventW(nullptr, TRUE, FALSE, L"Global\\moravid-{in use}")};
    for (const char* folder : {"Elsewhere", "moravid-{in use}"}) {
        InstallHelper(folder);
        Probe("sysprobe_with_table.exe");
        EXPECT_THAT(Ini(), HasSubstr("[Features]\r\nACCELEROMETER=0\r\n")) << folder;
        EXPECT_EQ(GetRegImagePath(), m_helper);
    }
}

TEST_F(SysprobeOnWindows, UsesAnInstalledHelperAndShowsBothDialogs) {
    InstallHelper("SHARED");
    for (const bool silent : {false, true}) {
        const Program probe{Binary("sysprobe.exe"), silent ? "/qn SHOW_UI=1" : "SHOW_UI=1 OUTPUT_INI=1"};
        const HWND result = FindDialog(true);
        wchar_t text[2000]{};
        SendDlgItemMessageW(result, 1000, WM_GETTEXT, ARRAYSIZE(text), reinterpret_cast<LPARAM>(text));
        EXPECT_THAT(os::WideToUtf8(text), AllOf(kFoundTheModem, testing::Eq(Ini())));

        const HWND progress = GetWindow(result, GW_OWNER);
        ASSERT_EQ(progress == nullptr, silent);
        if (progress) {
            EXPECT_EQ(SendDlgItemMessageW(progress, 1000, PBM_GETPOS, 0, 0), 90);
            SendMessageW(progress, WM_DETECT_PROGRESS, kResultMarker, 10);
            SendMessageW(progress, WM_DETECT_PROGRESS, kProgressMarker, 101);
            EXPECT_EQ(SendDlgItemMessageW(progress, 1000, PBM_GETPOS, 0, 0), 92);
        }
        PostMessageW(result, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(probe.Wait(), 0u);
    }
    EXPECT_EQ(GetRegImagePath(), m_helper);
}

TEST_F(SysprobeOnWindows, FinishesWhenTheUserClosesTheProgressDialog) {
    const Program probe{Binary("sysprobe_with_table.exe"), "SHOW_UI=1 OUTPUT_INI=1"};
    PostMessageW(FindDialog(false), WM_CLOSE, 0, 0);
    EXPECT_EQ(probe.Wait(), 0u);
    EXPECT_THAT(Ini(), kFoundTheModem);
}

TEST_F(SysprobeOnWindows, BytesAndCodesCrossTheComBoundary) {
    InstallHelper("Shared");
    const os::ComApartment com;
    CWireless wireless;
    EXPECT_EQ(wireless.Set(u"Wireless.WWAN.Enabled", VariantBool::True), kOk);
    EXPECT_THAT(Content(DataFile("bios-calls.txt")), testing::EndsWith("2 1B 01 00 05 01\n"));
    EXPECT_EQ(wireless.zvkExecMethodEx({kBiosRead, 0x77, 4}).returnCode, kBiosNotSupported);

    const BiosAnswer oversized = wireless.zvkExecMethodEx({kBiosRead, 0x1B, 4});
    EXPECT_EQ(oversized.returnCode, kBiosInvalidSize);
    EXPECT_EQ(oversized.output, Bytes(4));

    os::ComPtr<IzvkCallBiosEx> bios;
    ASSERT_EQ(bios.Create(CLSID_zvkCallBiosEx, IID_IzvkCallBiosEx, CLSCTX_ALL), S_OK);
    os::Variant in, out;
    ULONG code = 0;
    EXPECT_EQ(bios->zvkExecMethodEx(kBiosWrite, 0x1B, 4, 0, &code, &in, &out), E_INVALIDARG)
        << "no input array";
    wchar_t method[] = L"zvkExecMethodEx";
    LPOLESTR names[] = {method};
    DISPID id = 0;
    EXPECT_EQ(bios->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
}

TEST(SysprobeOnWindowsUtilities, RefuseShiftedArraysAndReadUnterminatedTextsAndVersions) {
    os::Variant shifted;
    shifted.vt = VT_ARRAY | VT_UI1;
    shifted.parray = SafeArrayCreateVector(VT_UI1, 1, 4);
    EXPECT_FALSE(os::GetByteArray(shifted));

    os::RegistryKey key;
    ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, L"Software\\SysprobeTest", key.Put()), 0);
    RegSetValueExW(key.Get(), L"Text", 0, REG_BINARY, reinterpret_cast<const BYTE*>(L"yes!"), 6);
    std::string text;
    EXPECT_EQ(CzvkReg("Software\\SysprobeTest", "Text").GetStringValue(6, text), 0);
    EXPECT_EQ(text, "yes");
    RegDeleteKeyW(key.Get(), L"");

    EXPECT_THAT(zvkGetFileVersionEx(Binary("sysprobe.exe")),
                testing::MatchesRegex("\\d\\d\\.\\d\\d\\.\\d\\d\\.\\d\\d\\d\\d"));
    EXPECT_EQ(zvkGetFileVersionEx(Binary("sysprobe_wine_tests.exe")), "NULL");
}

}  // namespace
}  // namespace trv::sysprobe
