// The real service killed at many moments while it saves profiles, history and settings.

#include <random>
#include <regex>

#include "platform/format.h"
#include "tests/e2e/connection/profile_test.h"

namespace trv::test {
namespace {

using testing::IsSubsetOf;

class Kill : public ProfileTest {
protected:
    /// What the service has answered for, and what it may have saved without answering yet.
    struct Saved {
        std::vector<std::u16string> profiles;
        std::vector<int32_t> ids;
        /// The current profile: the last that was answered, or any asked for after it.
        std::vector<int32_t> currentCandidates{0};
        size_t connections = 0;
    };

    void Restart() {
        StartService();
        AwaitModem();
    }

    bool IsConnected() { return client.Request(TRV_CMD_GET_NET_STATISTICS).ErrorCode == TRV_NO_ERRORS; }

    void GoOnline() {
        client.ForgetEvents();
        ASSERT_EQ(client.Request(TRV_CMD_CONNECT_NDIS).ErrorCode, TRV_NO_ERRORS);
        AdvanceUntil([this] { return IsConnected(); }, 250);
    }

    /// Everything that was answered for is there, and the files read.
    void ExpectAllSaved() {
        std::vector<std::u16string> names;
        const Received list = client.Request(TRV_CMD_GET_PROFILE_LIST);
        ASSERT_EQ(list.ErrorCode, TRV_NO_ERRORS);
        PayloadReader in{list.payload};
        for (uint32_t count = in.U32(); count > 0 && in.Ok(); --count) {
            in.Raw(8);
            names.push_back(in.Text16());
            for (int i = 0; i < 4; ++i)
                in.Text16();
            in.Text();
            in.Text();
            in.Text16();
            in.Align();
        }
        ASSERT_TRUE(in.Done());
        EXPECT_THAT(saved.profiles, IsSubsetOf(names));

        uint32_t current = 0;
        os::ReadRegistry(os::kProductKey, "ProfileId", current);
        EXPECT_THAT(saved.currentCandidates, testing::Contains(static_cast<int32_t>(current)));

        // The time of the last reset, and a whole line for each connection.
        const std::string history = pc.Read("history.dat");
        static const std::regex kHistory{"([0-9]+\r\n([0-9]+;[0-9]+;[0-9]+;[0-9]+\r\n)*)?"};
        ASSERT_TRUE(std::regex_match(history, kHistory)) << history;
        EXPECT_GE(std::ranges::count(history, '\n'),
                  static_cast<std::ptrdiff_t>(saved.connections ? saved.connections + 1 : 0))
            << history;
    }

    std::mt19937 random{7};
    Saved saved;
};

TEST_F(Kill, AtAnyMomentOfASaveLosesNothingThatWasAnswered) {
    const char* rounds = std::getenv("TRV_KILLS");
    modem.Plug();
    for (int round = 0; round < (rounds ? std::stoi(rounds) : 16) && !HasFailure(); ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        Restart();
        ExpectAllSaved();
        const bool withHistory = round % 2 == 0;
        if (withHistory) {
            // A connection that outlived the last service is not counted: the killed one never saw it end.
            if (IsConnected()) {
                ASSERT_EQ(client.Request(TRV_CMD_DISCONNECT).ErrorCode, TRV_NO_ERRORS);
                AdvanceUntil([this] { return !IsConnected(); }, 250);
            }
            GoOnline();
        }

        // Each request saves a file: new profiles, the current one, and the history with its reset.
        std::vector<std::pair<uint32_t, std::function<void(const Received&)>>> asked;
        const auto ask = [&](uint32_t cmdId, Bytes payload, std::function<void(const Received&)> onAnswer) {
            asked.emplace_back(client.Send(cmdId, std::move(payload)), std::move(onAnswer));
        };
        client.ForgetEvents();
        for (int i = 0; i < 8; ++i) {
            const std::u16string name = Widen(Format("Round %d #%d", round, i));
            ask(TRV_CMD_UPDATE_PROFILE, Profile{.name = name}.UpdateRequest(),
                [this, name](const Received& answer) {
                    ASSERT_EQ(answer.ErrorCode, TRV_NO_ERRORS);
                    saved.profiles.push_back(name);
                    saved.ids.push_back(answer.Word());
                });
            if (!saved.ids.empty()) {
                const int32_t id = saved.ids[random() % saved.ids.size()];
                saved.currentCandidates.push_back(id);
                ask(TRV_CMD_SET_CURRENT_PROFILE, Words(id), [this, id](const Received& answer) {
                    ASSERT_EQ(answer.ErrorCode, TRV_NO_ERRORS);
                    saved.currentCandidates.erase(saved.currentCandidates.begin(),
                                                  std::ranges::find(saved.currentCandidates, id));
                });
            }
            if (withHistory && i == 3)
                ask(TRV_CMD_DISCONNECT, {}, [](const Received&) {});
            if (round % 3 == 1 && i == 5) {
                ask(TRV_CMD_RESET_PERSISTENT_NET_STATISTICS, {},
                    [this](const Received& answer) { ASSERT_EQ(answer.ErrorCode, TRV_NO_ERRORS); });
            }
        }

        // Killed once this many have been answered.
        const size_t answered = random() % (asked.size() + 1);
        for (size_t i = 0; i < answered; ++i)
            asked[i].second(client.WaitForResponse(asked[i].first));
        service.reset();
        while (client.CountEvents(TRV_EVENT_CONNECTION) > 0) {
            if (client.WaitForEvent(TRV_EVENT_CONNECTION).Word() == CONNECTION_DISCONNECTED)
                ++saved.connections;
        }
    }
    Restart();
    ExpectAllSaved();
}

}  // namespace
}  // namespace trv::test
