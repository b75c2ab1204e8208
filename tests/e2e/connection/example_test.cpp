#include "sim/packet_data.h"
#include "sim/sim_card.h"
#include "tests/rig/service_test.h"

namespace trv::test {
namespace {

using testing::HasSubstr;

using Example = ServiceTest;

// The example client, as the demo runs it: it waits for the service to find the module, and ends by itself.
TEST_F(Example, GoesOnlineFromALockedSimAndBack) {
    modem.Get<sim::SimCard>()->pin = {.code = "2468", .attempts = 3, .enabled = true};
    modem.Plug();
    StartService();

    ChildProcess example{{LinuxBinary("go-online"), "2468"}};
    AdvanceUntil([&] { return !example.IsRunning(); }, 250);
    const std::string output = example.Output();
    EXPECT_EQ(example.Wait(), 0) << output;
    for (const char* line : {"PIN accepted", "Operator: Test Network",
                             "Connected, with the address 10.64.64.64", "Disconnected.", "Every step worked."})
        EXPECT_THAT(output, HasSubstr(line));
}

// The module is up, but the PC's adapter never shows its address: the service reports the connection with
// 0.0.0.0 and ends it, and nothing could have gone through it.
TEST_F(Example, FailsWhenTheAdapterGetsNoAddressAndSaysWhy) {
    StartWithModem();
    modem.Get<sim::PacketData>()->ForceAdapterAddress("");

    ChildProcess example{{LinuxBinary("go-online")}};
    AdvanceUntil([&] { return !example.IsRunning(); }, 250);
    const std::string output = example.Output();
    EXPECT_EQ(example.Wait(), 1) << output;
    EXPECT_THAT(output,
                HasSubstr("did not find its address on the PC's network adapter (it reports \"0.0.0.0\")"));
    EXPECT_THAT(output, HasSubstr("NdisDeviceList"));
    EXPECT_THAT(output, HasSubstr("A step failed."));
    EXPECT_THAT(output, testing::Not(HasSubstr("Connected, with the address")));
}

TEST_F(Example, FailsOnAWrongPinAndSaysWhichStep) {
    modem.Get<sim::SimCard>()->pin = {.code = "2468", .attempts = 3, .enabled = true};
    StartWithModem();

    ChildProcess example{{LinuxBinary("go-online"), "1357"}};
    EXPECT_EQ(example.Wait(), 1);
    const std::string output = example.Output();
    EXPECT_THAT(output, HasSubstr("Entering the PIN failed"));
    EXPECT_THAT(output, HasSubstr("A step failed."));
    EXPECT_THAT(output, testing::Not(HasSubstr("Connecting")));
}

}  // namespace
}  // namespace trv::test
