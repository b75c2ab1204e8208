#include "tests/upgrade_package/upgrade_test.h"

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

}  // namespace
}  // namespace trv::test
