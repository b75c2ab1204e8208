#include "Service/core/api_server.h"

#include <gtest/gtest.h>

#include "Service/core/settings.h"
#include "platform/posix/stand_in.h"
#include "tests/support/test_pc.h"

namespace trv::test {
namespace {

// Ids of connections go round, past 0, which would address every client and the service's own commands, and
// past the ids that connections made before the count went round still have.
TEST(ApiServer, GivesEachConnectionAnIdOfItsOwnThatIsNeverZero) {
    struct Case {
        uint32_t last;
        std::vector<uint32_t> inUse;
        uint32_t next;
    };
    for (const auto& [last, inUse, next] : {
             Case{0, {}, 1},
             {41, {0, 7, 0}, 42},
             {0xFFFFFFFE, {}, 0xFFFFFFFF},
             {0xFFFFFFFF, {}, 1},
             {0xFFFFFFFF, {0, 2, 1, 4}, 3},
             {0xFFFFFFFD, {0xFFFFFFFE, 0xFFFFFFFF, 1}, 2},
         })
        EXPECT_EQ(NextConnectionId(last, inUse), next) << last;
}

// A request that holds up the API thread past the stop's ten seconds: the thread goes on with the server's
// slots and sockets once the request returns, so the server has to outlive it.
TEST(ApiServer, OutlivesARequestThatTheStopGaveUpOn) {
    TestPc pc;
    os::Event entered{os::Event::ManualReset}, release{os::Event::ManualReset}, stopped{os::Event::ManualReset};
    auto api = std::make_unique<CApiInterface>();
    ASSERT_EQ(api->Start([&](const CommandPacket&) {
        entered.Set();
        EXPECT_TRUE(release.Wait(PatienceMs()));
        return TRV_NO_ERRORS;
    }),
              0);
    const os::Socket client = os::Socket::Create();
    ASSERT_TRUE(client.ConnectTo(static_cast<uint16_t>(CGlobalSettings::Get(setting::Port)), 5000));
    ASSERT_TRUE(client.SendAll(CommandPacket::Event(1).Serialize(), 5000));
    ASSERT_TRUE(entered.Wait(60000));

    std::thread stopper{[&] {
        api->Stop();
        stopped.Set();
    }};
    EXPECT_TRUE(Eventually([&] {
        os::AdvanceClock(1000);
        return stopped.Wait(0);
    }));
    stopper.join();
    EXPECT_FALSE(api->ThreadEnded());

    release.Set();
    api.reset();
    uint8_t byte = 0;
    ASSERT_TRUE(os::WaitReadable(client, PatienceMs())) << "the connection stays open";
    EXPECT_EQ(client.Receive({&byte, 1}), std::nullopt) << "the thread closes the connection as it ends";
}

}  // namespace
}  // namespace trv::test
