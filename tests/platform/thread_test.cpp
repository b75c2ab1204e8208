#include <gtest/gtest.h>

#include <atomic>

#include "platform/thread.h"
#include "tests/platform/slow_thread_exits.h"
#include "tests/support/test_pc.h"

namespace trv::os {
namespace {

// Threads whose work ends at once while their exit lingers, each second one started straight after the first
// has run: a thread library that handed the first one's record to the second before the first one's exit was
// done would leave the second without its work. Under Wine, std::thread with detach() lost one in every run of
// this.
TEST(DetachedThread, RunsTheWorkOfEveryThreadThatEndsBeforeTheNextStarts) {
    const test::SlowThreadExits slow;
    constexpr int kThreads = 1000;
    std::atomic<int> ran{0};
    for (int i = 0; i < kThreads; ++i) {
        ASSERT_TRUE(StartDetachedThread([&ran] { ++ran; }));
        if (i % 2 == 0) {
            ASSERT_TRUE(test::Eventually([&] { return ran == i + 1; })) << "thread " << i << " did not run";
        }
    }
    EXPECT_TRUE(test::Eventually([&] { return ran == kThreads; })) << ran << " of " << kThreads << " ran";
}

}  // namespace
}  // namespace trv::os
