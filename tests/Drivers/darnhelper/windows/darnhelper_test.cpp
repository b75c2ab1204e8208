// Darnhelper.exe gets real window messages, and talks to the fake Mobile Broadband API.

#include <gmock/gmock.h>

#include <optional>

#include "tests/Drivers/darnhelper/expected_command.h"
#include "tests/fake_mobile_broadband/fake.h"
#include "tests/support/test_pc.h"
#include "tests/support/windows/program.h"

namespace trv::test {
namespace {

using testing::HasSubstr;

struct Darnhelper : testing::Test {
    Darnhelper() {
        pc.Set("Nbx_DbgLogEn", 1);
        pc.Set("Nbx_DbgLogLevel", 0x38);
        pc.Set("Nbx_DbgLogFile", pc.Path("log"));
        pc.Set("FakeCommandFile", pc.Path("commands"));
    }

    void Start() {
        agent.emplace(os::JoinPath(os::ProgramFolder(), "Darnhelper.exe"));
        ASSERT_TRUE(Eventually([this] { return (window = FindWindowW(L"DARNHELPER", L"Darnhelper")); }));
    }

    void Send(UINT message, WPARAM wParam) const { EXPECT_EQ(SendMessageW(window, message, wParam, 0), 0); }

    const TestPc pc;
    std::optional<Program> agent;
    HWND window = nullptr;
};

TEST_F(Darnhelper, TellsTheFirstModemOfASuspendAndOfARealSessionEndOnly) {
    const FakeMobileBroadband fake;
    pc.Set("FakeInterfaces", "vv");
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_FALSE(IsWindowVisible(window));

    Send(WM_POWERBROADCAST, PBT_APMSUSPEND);
    Send(WM_POWERBROADCAST, PBT_APMRESUMESUSPEND);
    Send(WM_ENDSESSION, FALSE);
    EXPECT_EQ(pc.Read("commands"), '0' + HostPowerCommand(3));
    EXPECT_EQ(SendMessageW(window, WM_QUERYENDSESSION, 0, 0), TRUE);

    Send(WM_ENDSESSION, TRUE);
    EXPECT_EQ(pc.Read("commands"), '0' + HostPowerCommand(3) + '0' + HostPowerCommand(5));
    EXPECT_EQ(agent->Wait(), 0u);
}

TEST_F(Darnhelper, LogsWhyASendFailedAndTriesAfreshTheNextTime) {
    const FakeMobileBroadband fake;
    ASSERT_NO_FATAL_FAILURE(Start());

    for (const auto& [interfaces, line] : {
             std::pair{"", "\t16\t10\tGetNbxDevice\tGetNbxDevice: Device not found!"},
             {"!", "\t32\t10\tGetNbxDevice\tGetNbxDevice: Access denied. (COM error)"},
             {"?", "\t32\t10\tGetNbxDevice\tGetNbxDevice: Unknown error!"},
             {"nv", "\tEnableWoW\tPreventDisconnectDuringSleep: No vendor specific interface found."},
             {"fv", "\tEnableWoW\tPreventDisconnectDuringSleep: Access denied. (COM error)"},
         }) {
        pc.Set("FakeInterfaces", interfaces);
        Send(WM_POWERBROADCAST, PBT_APMSUSPEND);
        EXPECT_THAT(pc.Read("log"), HasSubstr(line));
    }

    pc.Set("FakeInterfaces", "v");
    Send(WM_CLOSE, 0);
    EXPECT_EQ(agent->Wait(), 0u);
    EXPECT_EQ(pc.Read("commands"), '0' + HostPowerCommand(5));
}

TEST_F(Darnhelper, StillQuitsOnAWindowsWithoutMobileBroadband) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Send(WM_ENDSESSION, TRUE);
    EXPECT_EQ(agent->Wait(), 0u);
    EXPECT_THAT(pc.Read("log"), HasSubstr("InitMbn: Failed initializing Mbn interface manager!"));
    EXPECT_THAT(pc.Read("log"), HasSubstr("PreventDisconnectDuringSleep: No Nbx device found."));
}

}  // namespace
}  // namespace trv::test
