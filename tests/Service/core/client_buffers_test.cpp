#include "Service/core/client_buffers.h"

#include <gtest/gtest.h>

namespace trv {
namespace {

TEST(ClientBuffers, HoldUpTo64MiBForTheConnectedClientsTogetherAndGoWithThem) {
    constexpr uint32_t kClient = 41, kOther = 42;
    EXPECT_FALSE(AppendClientBuffer(kClient, Bytes(1))) << "not connected";

    AdmitClientBufferOwner(kClient, kMaxClientBuffer);
    EXPECT_FALSE(FreeClientBuffer(kClient));
    ASSERT_TRUE(AppendClientBuffer(kClient, Bytes(kMaxClientBuffer - 2, 'a')));
    EXPECT_FALSE(AppendClientBuffer(kClient, Bytes{'b', 'c', 'd'}));
    EXPECT_TRUE(AppendClientBuffer(kClient, Bytes{'b', 'c'}));
    EXPECT_FALSE(AppendClientBuffer(kClient, Bytes{'e'}));
    const std::optional<Bytes> full = GetClientBuffer(kClient);
    ASSERT_TRUE(full && full->size() == kMaxClientBuffer);
    EXPECT_EQ(full->back(), 'c');
    EXPECT_EQ((*full)[kMaxClientBuffer - 3], 'a');

    AdmitClientBufferOwner(kOther, kMaxClientBuffer);
    EXPECT_FALSE(AppendClientBuffer(kOther, Bytes(1))) << "no room left";
    DismissClientBufferOwner(kClient);
    EXPECT_EQ(GetClientBuffer(kClient), std::nullopt);
    EXPECT_FALSE(AppendClientBuffer(kClient, Bytes(1)));
    ASSERT_TRUE(AppendClientBuffer(kOther, Bytes(kMaxClientBuffer - 1)));
    EXPECT_TRUE(FreeClientBuffer(kOther));
    EXPECT_TRUE(AppendClientBuffer(kOther, Bytes(kMaxClientBuffer)));
    DismissClientBufferOwner(kOther);
}

TEST(ClientBuffers, HoldNoMoreForAClientThanItsShare) {
    constexpr uint32_t kClient = 43, kOther = 44;
    constexpr size_t kShare = kMaxClientBuffer / 2;
    AdmitClientBufferOwner(kClient, kShare);
    AdmitClientBufferOwner(kOther, kShare);
    ASSERT_TRUE(AppendClientBuffer(kClient, Bytes(kShare - 1, 'a')));
    EXPECT_FALSE(AppendClientBuffer(kClient, Bytes(2)));
    EXPECT_TRUE(AppendClientBuffer(kClient, Bytes{'b'}));
    EXPECT_FALSE(AppendClientBuffer(kClient, Bytes{'c'}));
    EXPECT_EQ(GetClientBuffer(kClient)->size(), kShare);
    // The other's share is its own, whatever the first one holds.
    EXPECT_TRUE(AppendClientBuffer(kOther, Bytes(kShare)));
    EXPECT_FALSE(AppendClientBuffer(kOther, Bytes(1)));
    // A freed buffer gives its client its whole share again.
    EXPECT_TRUE(FreeClientBuffer(kClient));
    EXPECT_TRUE(AppendClientBuffer(kClient, Bytes(kShare)));
    DismissClientBufferOwner(kClient);
    DismissClientBufferOwner(kOther);
}

}  // namespace
}  // namespace trv
