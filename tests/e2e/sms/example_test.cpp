/*
 * Runs the send-message program as a child process against the simulated modem and checks its exit
 * code and output. One test follows a message through sending, reading and deleting; the other
 * makes the modem refuse the send.
 */
#include "sim/sms.h"
#include "tests/rig/service_test.h"

namespace trv::test {
namespace {

using testing::HasSubstr;

using SmsExample = ServiceTest;

// The example client, as the demo runs it.
TEST_F(SmsExample, SendsAMessageToItsOwnNumberAndReadsAndDeletesIt) {
    StartWithModem();
    ChildProcess example{{LinuxBinary("send-message"), "Hi there!"}};
    EXPECT_EQ(example.Wait(), 0) << example.Output();
    const std::string output = example.Output();
    // "Hi there!" in the default alphabet, to +15550100, as TS 23.040 has it.
    for (const char* line : {"PDU: 000100089151551000000009C834888E2ECBCB21", R"(From +15550100: "Hi there!")",
                             "Deleted from the storage.", "The message went out and came back."})
        EXPECT_THAT(output, HasSubstr(line));
    // The program's word that it deleted the message is not enough, so both storages are looked
    // at, whichever of them took it.
    EXPECT_TRUE(modem.Get<sim::Sms>()->phone.messages.empty());
    EXPECT_TRUE(modem.Get<sim::Sms>()->sim.messages.empty());
}

TEST_F(SmsExample, SaysWhichStepFailed) {
    StartWithModem();
    modem.FailNext("+CMGS", "+CMS ERROR: 331");
    ChildProcess example{{LinuxBinary("send-message")}};
    EXPECT_EQ(example.Wait(), 1);
    EXPECT_THAT(example.Output(), HasSubstr("Sending failed"));
    EXPECT_THAT(example.Output(), HasSubstr("A step failed."));
}

}  // namespace
}  // namespace trv::test
