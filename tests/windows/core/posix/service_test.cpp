#include "tests/faulty_service/faulty_service.h"
#include "tests/rig/wine_test.h"

namespace trv::test {
namespace {

using testing::HasSubstr;
using WindowsService = WineTest;

TEST_F(WindowsService, InstallsFindsTheModemAnswersAndRecoversFromAnUnplug) {
    const std::string program = WindowsBinary("Trelvane.exe");
    EXPECT_EQ(Wine({program, "install", "C:\\missing.exe"}).exitCode, 255);
    StartWithModem();
    EXPECT_EQ(Wine({program, "install", WinePath(program)}).exitCode, 1);
    EXPECT_EQ(client.Request(TRV_CMD_GET_IMEI).Text(), "004401700123456");
    EXPECT_THAT(
        Log(),
        HasSubstr("\t8\t1\tEnumerateSerialPorts\tFound device \"Mobile Broadband Management Port\"\r\n"));

    client.ForgetEvents();
    modem.Unplug();
    // Wine leaves a read that is under way pending, so it takes a write to notice.
    client.Send(TRV_CMD_GET_MODEL);
    client.WaitForEvent(TRV_EVENT_MODULE_STATE, MODULE_STATE_ABSENT);
    modem.Plug();
    Settle();
    EXPECT_EQ(client.Request(TRV_CMD_GET_MODEL).Text(), "K9000");
}

TEST_F(WindowsService, AnAccessViolationInACommandLeavesAMinidumpAndTheLoopGoesOn) {
    modem.Plug();
    ChildProcess console{UnderWine({WindowsBinary("faulty-service.exe")}), pc.Folder()};
    ConnectClient(1);
    Settle();
    client.Send(kCrashRequest);
    client.Send(kCrashRequest);
    EXPECT_EQ(client.Request(TRV_CMD_GET_MODEL).Text(), "K9000");
    EXPECT_EQ(CountInLog("Exception in Command CCmdCrash"), 2u);
    EXPECT_THAT(RunProgram({"sh", "-c", "head -c 4 Trelvane_*.dmp"}, pc.Folder()).output, HasSubstr("MDMP"));
    console.Type("q");
    EXPECT_EQ(console.Wait(), 0);
}

}  // namespace
}  // namespace trv::test
