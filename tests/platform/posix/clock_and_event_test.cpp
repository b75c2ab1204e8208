#include <gmock/gmock.h>

#include <algorithm>
#include <optional>
#include <thread>
#include <vector>

#include "platform/event.h"
#include "platform/posix/stand_in.h"

namespace trv::os {
namespace {

using testing::ElementsAre;

TEST(Clock, AdvancingEndsWaitsAndMovesTheTime) {
    constexpr uint32_t kHour = 3'600'000;
    const int64_t before = UnixTime();
    Event woke;
    std::thread sleeper{[&] { Sleep(kHour), woke.Set(); }};
    while (!woke.Wait(1))
        AdvanceClock(kHour);
    sleeper.join();
    EXPECT_GE(UnixTime() - before, 3600);
}

struct Waits {
    Event giveUp{Event::ManualReset};
    std::vector<std::optional<size_t>> results;
    std::vector<std::thread> threads;

    Waits(Event& event, size_t count) : results(count) {
        for (size_t i = 0; i < count; ++i)
            threads.emplace_back([&, i] { results[i] = WaitAny({&event, &giveUp}); });
        while (ThreadsWaitingOn(event) < count)
            std::this_thread::yield();
    }
    /// What each wait returned once the waiters are told to give up.
    std::vector<std::optional<size_t>> End() {
        giveUp.Set();
        for (std::thread& thread : threads)
            thread.join();
        std::ranges::sort(results);
        return results;
    }
};

// As on Windows, a Set releases the threads that wait at that moment, however soon a Reset follows it.
TEST(Event, ASetReleasesTheWaitersEvenWhenAResetFollowsAtOnce) {
    Event manual{Event::ManualReset};
    Waits manualWaits{manual, 2};
    manual.Set();
    manual.Reset();
    EXPECT_THAT(manualWaits.End(), ElementsAre(0u, 0u));
    EXPECT_FALSE(manual.Wait(0));

    // An auto-reset event releases one of them, and no later look can take that from it.
    Event automatic;
    Waits automaticWaits{automatic, 2};
    automatic.Set();
    EXPECT_FALSE(automatic.Wait(0));
    automatic.Reset();
    EXPECT_THAT(automaticWaits.End(), ElementsAre(0u, 1u));
}

}  // namespace
}  // namespace trv::os
