#include "Service/core/cmd_handler.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include "tests/support/test_pc.h"

namespace trv::test {
namespace {

/// A command that only says what it stands for.
class Named final : public CCmd {
public:
    /// A request of `client`.
    Named(std::string name, uint32_t client, uint32_t cmdId)
        : CCmd(CommandPacket{.CmdId = cmdId, .ClientId = client}), note(std::move(name)) {}
    /// One of the service's own.
    explicit Named(std::string name) : note(std::move(name)) {}

    const std::string note;
};

/// A queue that nothing takes from but the test.
struct Queue {
    /// Runs a script of words: "B2" queues a request of client B, "o1" one of the service's own commands, "!p"
    /// a priority command, and "-B" tells that client B has gone.
    void Play(const std::string& script) {
        std::istringstream words{script};
        for (std::string word; words >> word;) {
            const uint32_t client = static_cast<uint32_t>(word.back() - 'A' + 1);
            if (word[0] == '-')
                queue.ClientClosed(client);
            else if (word[0] == '!')
                queue.AddPrioCommandToQueue(std::make_unique<Named>(word.substr(1)));
            else if (std::islower(static_cast<unsigned char>(word[0])))
                queue.AddCommandToQueue(std::make_unique<Named>(word));
            else
                queue.AddCommandToQueue(
                    std::make_unique<Named>(word, static_cast<uint32_t>(word[0] - 'A' + 1), TRV_CMD_GET_IMEI));
        }
    }
    /// What the core thread would take, in its order.
    std::string Taken() {
        std::string taken;
        while (const CmdPtr command = queue.GetNextCommand())
            taken += (taken.empty() ? "" : " ") + dynamic_cast<const Named&>(*command).note;
        return taken;
    }

    os::Event commandEvent;
    Catalog catalog;
    CCmdHandler queue{commandEvent, catalog};
};

class CommandQueue : public testing::Test {
protected:
    TestPc pc;
};

TEST_F(CommandQueue, TakesTheClientsRequestsByTurnsAndItsOwnCommandsInTheirPlaces) {
    struct Case {
        const char* queued;
        const char* taken;
    };
    for (const auto& [queued, taken] : {
             // One request of each client in turn, each client's in the order in which they came.
             Case{"A1 A2 A3 B1 B2 C1", "A1 B1 C1 A2 B2 A3"},
             // The service's own command comes after two requests, as it was queued; a priority one first.
             {"A1 A2 o1 A3 B1 !p", "p A1 B1 o1 A2 A3"},
             // What was queued right ahead of a request runs before it: in its turn, if that comes first.
             {"A1 A2 A3 o1 B1 o2", "A1 o1 B1 A2 A3 o2"},
             // The service's own commands that came before it too, so that they keep their order.
             {"A1 A2 o1 A3 o2 B1", "A1 o1 o2 B1 A2 A3"},
             // A client that has gone keeps its turn for what it asked.
             {"A1 A2 B1 B2 -A C1", "B1 C1 A1 B2 A2"},
         }) {
        Queue fresh;
        fresh.Play(queued);
        EXPECT_EQ(fresh.Taken(), taken) << queued;
    }
}

TEST_F(CommandQueue, HoldsOneShareForTheRequestsOfAllClientsThatHaveGone) {
    constexpr size_t kShare = CCmdHandler::kMaxWaitingPerClient;
    Queue fresh;
    CCmdHandler& queue = fresh.queue;
    const auto request = [&](uint32_t client, uint32_t cmdId, size_t index) {
        queue.AddCommandToQueue(
            std::make_unique<Named>(std::to_string(client) + "." + std::to_string(index), client, cmdId));
    };
    // A program disconnects and asks more than a share of questions over two connections; a third client
    // stays. The oldest questions beyond the share go, the disconnect stays, and so do the last questions.
    request(1, TRV_CMD_DISCONNECT, 0);
    for (size_t i = 1; i < kShare; ++i)
        request(1, TRV_CMD_GET_IMEI, i);
    queue.ClientClosed(1);
    request(3, TRV_CMD_GET_IMEI, 0);
    for (size_t i = 0; i < kShare; ++i)
        request(2, TRV_CMD_GET_IMEI, i);
    queue.ClientClosed(2);

    std::vector<std::string> taken;
    while (const CmdPtr command = queue.GetNextCommand())
        taken.push_back(dynamic_cast<const Named&>(*command).note);
    ASSERT_EQ(taken.size(), kShare + 1);
    EXPECT_EQ(taken[0], "3.0") << "the stayer's turn";
    EXPECT_EQ(taken[1], "1.0");
    EXPECT_EQ(taken[2], "2.1");
    EXPECT_EQ(taken.back(), "2." + std::to_string(kShare - 1));

    // Not even disconnects pass the share.
    for (uint32_t client = 4; client < 7; ++client) {
        for (size_t i = 0; i < kShare; ++i)
            request(client, TRV_CMD_DISCONNECT, i);
        queue.ClientClosed(client);
    }
    size_t left = 0;
    while (queue.GetNextCommand())
        ++left;
    EXPECT_EQ(left, kShare);
}

}  // namespace
}  // namespace trv::test
