#include <gtest/gtest.h>

#include "platform/crypto/legacy.h"

namespace trv::os {
namespace {

using namespace std::string_view_literals;

TEST(LegacyCrypto, GivesThePublishedResults) {
    // RFC 1321
    EXPECT_EQ(AsText(Md5(AsBytes("abc"))), "\x90\x01\x50\x98\x3c\xd2\x4f\xb0\xd6\x96\x3f\x7d\x28\xe1\x7f\x72");

    // FIPS 81
    const uint8_t key[] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
    const uint8_t vector[] = {0x12, 0x34, 0x56, 0x78, 0x90, 0xab, 0xcd, 0xef};
    const ByteView enciphered = AsBytes("\xe5\xc7\xcd\xde\x87\x2b\xf2\x7c\x43\xe9\x34\x00\x8c\x38\x9c\x0f"sv);
    EXPECT_EQ(DesCbcDecrypt(key, vector, enciphered), ToBytes(AsBytes("Now is the time ")));
    EXPECT_EQ(DesCbcDecrypt(key, vector, enciphered.first(15)), std::nullopt);
}

}  // namespace
}  // namespace trv::os
