#include "tests/upgrade_package/upgrade_test.h"

#include <sys/stat.h>

#include "platform/format.h"
#include "tests/rig/wine_test.h"

namespace trv::test {
namespace {

struct WindowsUpgrade : UpgradeTest<WineTest> {
    WindowsUpgrade() : UpgradeTest(WindowsBinary("TestUpgradePackage.dll"), "Quarlink.dll") {
        SetSettings("\"TrelvanePath\"=" + RegText(WinePath(pc.Path("install"))));
        StartWithModem();
        // The client library of this process looks for the port in the stand-in PC.
        pc.Set("Port", port);
    }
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
    ASSERT_EQ(chmod(pc.Path("install").c_str(), 0777), 0);
    DeliverPackage();
    client.WaitForEvent(TRV_EVENT_UPGRADE_NOTIF, 4);  // an invalid package
    EXPECT_EQ(client.Request(TRV_CMD_MODULE_UPGRADE_GET_INFO).ErrorCode, TRV_INTERNAL_ERROR);
    EXPECT_EQ(CountInLog("since its folder lets S-1-1-0 write to it;"), 2u);

    ASSERT_EQ(chmod(pc.Path("install").c_str(), 0755), 0);
    EXPECT_EQ(client.Request(TRV_CMD_MODULE_UPGRADE_GET_INFO).ErrorCode, TRV_NO_ERRORS);
    EXPECT_EQ(CountInLog("not loaded"), 2u);
}

}  // namespace
}  // namespace trv::test
