/*
 * Starts the service with a locked SIM, enters a wrong and then the right PIN, and checks the
 * operator name shown once the modem has registered.
 */
#include "sim/network.h"
#include "tests/rig/wine_test.h"

namespace trv::test {
namespace {

using WindowsStartUp = WineTest;

TEST_F(WindowsStartUp, TakesThePinAndNamesTheNetworkFromItsResource) {
    modem.Get<sim::SimCard>()->pin = {.code = "73915064", .attempts = 3, .enabled = true};
    modem.Get<sim::SimCard>()->files[sim::SimCard::Iccid] = "981610214365870921F3";
    // The modem knows this network only as "Slow", so the name expected below cannot have come
    // from it.
    modem.Get<sim::Network>()->operators = {{"Slow", "Slow", "20801"}};
    StartWithModem();
    EXPECT_EQ(client.Request(TRV_CMD_GET_SIMLOCK_STATE).Word(), SIM_PIN);

    const auto enter = [this](const char* pin) {
        return client.Request(TRV_CMD_UNLOCK_SIM, PayloadWriter{}.U32(1).Text(pin).Take());
    };
    // A wrong PIN uses up one of the three attempts, leaving enough for the right one.
    EXPECT_EQ(enter("0000").ErrorCode, CmeError(11));
    EXPECT_EQ(enter("73915064").ErrorCode, TRV_NO_ERRORS);
    client.WaitForEvent(TRV_EVENT_NET_REGISTRATION, REG_ROAMING);
    EXPECT_EQ(client.Request(TRV_CMD_GET_OPERATOR_DISPLAY_STRING).Text(), "Orange F");
    EXPECT_EQ(CountInLog("73915064"), 0u);
}

}  // namespace
}  // namespace trv::test
