#include <thread>

#include "tests/faulty_service/faulty_service.h"
#include "tests/rig/process_usage.h"
#include "tests/rig/wine_test.h"

namespace trv::test {
namespace {

using namespace std::chrono;
using testing::HasSubstr;
using WindowsService = WineTest;

TEST_F(WindowsService, InstallsFindsTheModemAnswersAndRecoversFromAnUnplug) {
    const std::string program = WindowsBinary("Trelvane.exe");
    EXPECT_EQ(Wine({program, "install", "C:\\missing.exe"}).exitCode, 255);
    // Every level, so that the read loop's trace shows too.
    SetSettings("\"Nbx_DbgLogLevel\"=dword:0000007f");
    StartWithModem();
    EXPECT_EQ(Wine({program, "install", WinePath(program)}).exitCode, 1);
    EXPECT_EQ(client.Request(TRV_CMD_GET_IMEI).Text(), "004401700123456");
    EXPECT_THAT(
        Log(),
        HasSubstr("\t8\t1\tEnumerateSerialPorts\tFound device \"Mobile Broadband Management Port\"\r\n"));

    // Nobody talks to the service meanwhile, and the system sends no removal: the reads alone find the port
    // gone.
    client.ForgetEvents();
    const pid_t service = ServiceProcess();
    const auto started = steady_clock::now();
    const milliseconds used = CpuTimeOf(service);
    modem.Unplug();
    // Reads that failed as soon as they were started would take most of a core, where a service that waits for
    // its modem takes next to nothing. The measure needs a stretch of the clock.
    std::this_thread::sleep_for(2s);
    const auto spent = duration_cast<milliseconds>(steady_clock::now() - started);
    EXPECT_LT((CpuTimeOf(service) - used) * 10, spent * 3) << "in " << spent.count() << " ms";
    client.WaitForEvent(TRV_EVENT_MODULE_STATE, MODULE_STATE_ABSENT);
    EXPECT_EQ(CountInLog("\tTP_DeviceReadProc\tEvent: TP_DEVICE_LOST is sent\r\n"), 1u);
    EXPECT_THAT(Log(), HasSubstr("\tTP_DeviceReadProc\tGetOverlappedResult returned 109, 0: read 0\r\n"));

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
