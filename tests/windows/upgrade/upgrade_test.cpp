#include "tests/upgrade_package/upgrade_test.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/format.h"
#include "tests/rig/wine_test.h"

namespace trv::test {
namespace {

struct WindowsUpgrade : UpgradeTest<WineTest> {
    WindowsUpgrade() : UpgradeTest(WindowsBinary("TestUpgradePackage.dll"), "Quarlink.dll") {
        // The folders on the way to the package are judged too, and Wine shows the one for temporary files,
        // whose sticky bit it does not see, as one in which every user may rename what is in it: the
        // installation folder lies on drive C, and the PC's "install" leads to it.
        std::filesystem::remove(pc.Path("install"));
        EXPECT_TRUE(os::CreateFolders(m_installation));
        EXPECT_EQ(symlink(m_installation.c_str(), pc.Path("install").c_str()), 0);
        SetSettings("\"TrelvanePath\"=" + RegText(WinePath(pc.Path("install"))));
        StartWithModem();
        // The client library of this process looks for the port in the stand-in PC.
        pc.Set("Port", port);
    }
    ~WindowsUpgrade() override {
        std::error_code ignored;
        std::filesystem::remove_all(m_installation, ignored);
    }

    const std::string m_installation =
        Format("%s/drive_c/Trelvane-%d", std::getenv("WINEPREFIX"), static_cast<int>(getpid()));
};

TEST_F(WindowsUpgrade, RunsFromThePackagesArrivalToTheReset) {
    ExpectAWholeUpgrade();
}

TEST_F(WindowsUpgrade, SurvivesAnAccessViolationInThePackageAndAnUnplug) {
    Modem()->remark = "crash in get_upgrade_info";
    DeliverPackage();
    client.WaitForEvent(TRV_EVENT_UPGRADE_NOTIF, 1);
    EXPECT_EQ(CountInLog(Format("Exception in pGetUpgradeInfo, code %d", AccessViolationCode())), 1u);

    Modem()->remark = "";
    Settle();
    ExpectAnUnplugToEndItWithoutSuccess();
}

// Wine keeps no access list: it shows the Linux rights as one, in which every user is "Everyone" (S-1-1-0).
TEST_F(WindowsUpgrade, LoadsNoPackageFromAFolderThatEveryUserMayWriteTo) {
    ASSERT_EQ(chmod(m_installation.c_str(), 0777), 0);
    DeliverPackage();
    client.WaitForEvent(TRV_EVENT_UPGRADE_NOTIF, 4);  // an invalid package
    EXPECT_EQ(client.Request(TRV_CMD_MODULE_UPGRADE_GET_INFO).ErrorCode, TRV_INTERNAL_ERROR);
    EXPECT_EQ(CountInLog("lets S-1-1-0 write to it;"), 2u);

    ASSERT_EQ(chmod(m_installation.c_str(), 0755), 0);
    EXPECT_EQ(client.Request(TRV_CMD_MODULE_UPGRADE_GET_INFO).ErrorCode, TRV_NO_ERRORS);
    EXPECT_EQ(CountInLog("not loaded"), 2u);
}

}  // namespace
}  // namespace trv::test
