#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/support/test_pc.h"

namespace trv::os {
namespace {

// Every program of the product appends to the one log file, while the history has a single writer.
TEST(WindowsFiles, ALogTakesSeveralWritersAndTheHistoryOne) {
    const test::TestPc pc;
    const std::string log = pc.Path("trelvane.log");
    const auto first = AppendFile::Open(log);
    const auto second = AppendFile::Open(log);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->Append("a") && second->Append("b"));

    const std::string history = pc.Path("history.dat");
    const auto writer = AppendFile::Open(history, AppendFile::OnlyThisWriter);
    ASSERT_TRUE(writer);
    EXPECT_FALSE(AppendFile::Open(history));
    EXPECT_FALSE(AppendFile::Open(history, AppendFile::OnlyThisWriter));
}

}  // namespace
}  // namespace trv::os
