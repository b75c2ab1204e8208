#include <gtest/gtest.h>

#include <thread>

#include "platform/event.h"
#include "platform/posix/stand_in.h"

namespace trv::os {
namespace {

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

}  // namespace
}  // namespace trv::os
