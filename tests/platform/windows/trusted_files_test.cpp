#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/file_rights.h"
#include "platform/files.h"
#include "platform/shared_library.h"
#include "platform/windows/file_rights.h"
#include "platform/windows/win32.h"
#include "tests/support/test_pc.h"

#include <aclapi.h>
#include <sddl.h>

namespace trv::os {
namespace {

using Status = TrustedLoad::Status;

/// Wine keeps no access list, but gives the file or folder the Linux mode that comes nearest to the one set.
void SetRights(const std::string& path, const wchar_t* sddl) {
    LocalMemory descriptor;
    ASSERT_TRUE(
        ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, descriptor.Put(), nullptr));
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    ACL* list = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor.Get(), &present, &list, &defaulted));
    std::wstring name = ToWide(path);
    ASSERT_EQ(SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    list, nullptr),
              ERROR_SUCCESS)
        << path;
}

void LetEveryoneWrite(const std::string& path) {
    SetRights(path, L"D:(A;OICI;FA;;;WD)");
}

void LetOnlyTheAdministratorsWrite(const std::string& path) {
    SetRights(path, L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)");
}

struct TrustedLibrary : testing::Test {
    TrustedLibrary() { SetEnvironmentVariableW(L"TRV_PLUGIN_RUNS", nullptr); }

    /// Which copies of the test library ran in this process: "trusted;", "trusted;user;"...
    static std::string Runs() {
        wchar_t runs[256] = L"";
        const DWORD length = GetEnvironmentVariableW(L"TRV_PLUGIN_RUNS", runs, 256);
        return WideToUtf8({runs, length < 256 ? length : 0});
    }

    /// The owner's copy of the test library as "plugin.dll" in the folder, which is made.
    std::string Place(const std::string& folder, const char* owner) const {
        EXPECT_TRUE(CreateFolders(folder));
        const std::string path = JoinPath(folder, "plugin.dll");
        EXPECT_TRUE(
            CopyFileW(ToWide(JoinPath(ProgramFolder(), std::string{"TestPlugin-"} + owner + ".dll")).c_str(),
                      ToWide(path).c_str(), FALSE));
        return path;
    }

    const test::TestPc pc;
};

TEST_F(TrustedLibrary, LoadsOneThatOnlyTheTrustedAccountsCanChange) {
    const std::string path = Place(pc.Path("install"), "trusted");
    const TrustedLoad load = LoadTrustedLibrary(path);
    ASSERT_EQ(load.status, Status::Loaded) << load.why << " " << load.error;
    EXPECT_TRUE(load.library);
    EXPECT_EQ(Runs(), "trusted;");

    // While it is loaded its file stays as it is, and a second load is the same module.
    EXPECT_FALSE(DeleteFileW(ToWide(path).c_str()));
    const TrustedLoad again = LoadTrustedLibrary(path);
    EXPECT_EQ(again.status, Status::Loaded);
    EXPECT_EQ(again.library.NativeHandle(), load.library.NativeHandle());

    for (const std::string& missing : {pc.Path("install\\other.dll"), pc.Path("nowhere\\plugin.dll")}) {
        const TrustedLoad none = LoadTrustedLibrary(missing);
        EXPECT_EQ(none.status, Status::NotFound) << missing;
        EXPECT_FALSE(none.library) << missing;
    }
}

// Whoever may add a file to a folder on the path, or beside the program, could put a library of the same name
// there.
TEST_F(TrustedLibrary, TakesWhatItNeedsFromItsOwnFolderAndTheSystemsAlone) {
    const std::string path = Place(pc.Path("install"), "needy");
    const std::string dependency = JoinPath(ProgramFolder(), "TestPluginDependency.dll");
    ASSERT_TRUE(CreateFolders(pc.Path("elsewhere")));
    ASSERT_TRUE(CopyFileW(ToWide(dependency).c_str(),
                          ToWide(pc.Path("elsewhere\\TestPluginDependency.dll")).c_str(), FALSE));
    wchar_t search[32768] = L"";
    const DWORD length = GetEnvironmentVariableW(L"PATH", search, 32768);
    ASSERT_TRUE(length > 0 && length < 32768);
    ASSERT_TRUE(SetEnvironmentVariableW(L"PATH", (ToWide(pc.Path("elsewhere")) + L";" + search).c_str()));
    const TrustedLoad alone = LoadTrustedLibrary(path);
    SetEnvironmentVariableW(L"PATH", search);
    EXPECT_EQ(alone.status, Status::NotFound);
    EXPECT_EQ(Runs(), "");

    ASSERT_TRUE(CopyFileW(ToWide(dependency).c_str(),
                          ToWide(pc.Path("install\\TestPluginDependency.dll")).c_str(), FALSE));
    const TrustedLoad load = LoadTrustedLibrary(path);
    ASSERT_EQ(load.status, Status::Loaded) << load.why << " " << load.error;
    const auto answer = load.library.Find<int()>("trv_plugin_answer");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer(), 42);
}

TEST_F(TrustedLibrary, IsNotLoadedWhenOthersMayChangeItOrAFolderOnTheWay) {
    const std::string path = Place(pc.Path("above\\install"), "user");
    struct Case {
        std::string open;
        std::string why;
    };
    const Case cases[] = {
        {path, "it lets S-1-1-0 write to it"},
        {pc.Path("above\\install"), "its folder " + pc.Path("above\\install") + " lets S-1-1-0 write to it"},
        {pc.Path("above"), "the folder " + pc.Path("above") +
                               " lets S-1-1-0 rename or delete what is in it, or change its rights"},
    };
    for (const auto& [open, why] : cases) {
        LetEveryoneWrite(open);
        const TrustedLoad load = LoadTrustedLibrary(path);
        EXPECT_EQ(load.status, Status::Untrusted) << open;
        EXPECT_EQ(load.why, why);
        EXPECT_FALSE(load.library) << open;
        LetOnlyTheAdministratorsWrite(open);
    }
    EXPECT_EQ(Runs(), "");
    EXPECT_EQ(LoadTrustedLibrary(path).status, Status::Loaded);
}

// What is judged is held until it is loaded: the user's folder is put in place of the one that the path leads
// through, and back, while the library is being loaded from it, a little later in each load than in the last.
TEST_F(TrustedLibrary, NeverRunsTheUsersCopyWhenTheFolderIsSwappedMeanwhile) {
    const std::string install = pc.Path("install");
    const std::string users = pc.Path("users");
    const std::string away = pc.Path("away");
    const std::string path = Place(install, "trusted");
    Place(users, "user");
    LetEveryoneWrite(users);

    const Handle loading{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    const Handle swapped{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    ASSERT_TRUE(loading && swapped);
    std::atomic<bool> done{false};
    std::atomic<int> begun{0};
    std::thread swapper([&] {
        // Each until it is done: a folder that is held open cannot be renamed.
        const auto move = [](const std::string& from, const std::string& to) {
            const DWORD start = GetTickCount();
            while (!MoveFileW(ToWide(from).c_str(), ToWide(to).c_str()) && GetTickCount() - start < 10000)
                SwitchToThread();
        };
        for (int delay = 0; WaitForSingleObject(loading.Get(), 10000) == WAIT_OBJECT_0 && !done; ++delay) {
            for (int i = 0; i < delay % 64; ++i)
                SwitchToThread();
            begun += 1;
            move(install, away);
            move(users, install);
            move(install, users);
            move(away, install);
            SetEvent(swapped.Get());
        }
    });
    // Each load starts with the trusted folder in place; it straddles a swap that begins before it ends.
    int loaded = 0;
    int straddled = 0;
    bool back = true;
    for (int i = 0; i < 5000 && straddled < 1000 && back; ++i) {
        const int before = begun;
        SetEvent(loading.Get());
        loaded += LoadTrustedLibrary(path).status == Status::Loaded ? 1 : 0;
        straddled += begun != before ? 1 : 0;
        back = WaitForSingleObject(swapped.Get(), 10000) == WAIT_OBJECT_0;
    }
    done = true;
    SetEvent(loading.Get());
    swapper.join();

    EXPECT_TRUE(back);
    EXPECT_GT(loaded, 0);
    EXPECT_GE(straddled, 1000);
    EXPECT_EQ(LoadTrustedLibrary(path).status, Status::Loaded);
    EXPECT_EQ(Runs(), "trusted;");
}

// An earlier version made the orbit folder with the rights that it inherited from ProgramData, so that users
// could add files to it.
TEST(TrustedFolder, GetsTheRightsOfANewOneWhereOthersMayWriteIt) {
    const test::TestPc pc;
    const std::string folder = pc.Path("orbits");
    const TrustedFolder made = MakeTrustedFolder(folder);
    EXPECT_TRUE(made.usable);
    EXPECT_EQ(made.repaired, "");

    LetEveryoneWrite(folder);
    const TrustedFolder mended = MakeTrustedFolder(folder);
    EXPECT_TRUE(mended.usable);
    EXPECT_EQ(mended.repaired, "lets S-1-1-0 write to it");
    LocalMemory descriptor;
    ASSERT_EQ(GetNamedSecurityInfoW(ToWide(folder).c_str(), SE_FILE_OBJECT,
                                    OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    nullptr, nullptr, descriptor.Put()),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(WhyOthersMayChange(descriptor.Get()), std::nullopt);
    EXPECT_EQ(MakeTrustedFolder(folder).repaired, "");

    // Whoever may rename it in the folder above could put another in its place.
    LetEveryoneWrite(pc.Folder());
    const TrustedFolder refused = MakeTrustedFolder(folder);
    EXPECT_FALSE(refused.usable);
    EXPECT_EQ(refused.refusal, "lies in " + pc.Folder() +
                                   ", which lets S-1-1-0 rename or delete what is in it, or change its rights");
    EXPECT_EQ(refused.repaired, "");
}

}  // namespace
}  // namespace trv::os
