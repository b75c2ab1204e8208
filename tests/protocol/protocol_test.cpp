#include <gtest/gtest.h>

#include "protocol/packet.h"

namespace trv {
namespace {

using namespace std::string_view_literals;

TEST(Packet, HasTheWireLayout) {
    const CommandPacket request{TRV_TYPE_REQUEST, 0x0102, 3, 4};
    const Bytes payload = PayloadWriter{}.Text("a").Align().Text16(u"€").U64(5).Take();
    EXPECT_EQ(AsText(request.Response(CmeError(10), payload).Serialize()),
              "Hej!\x10\0\0\0\x02\x01\0\0\x03\0\0\0\x04\0\0\0\x0A\xF0\0\0\x10\0\0\0"
              "a\0\0\0\xAC\x20\0\0\x05\0\0\0\0\0\0\0"sv);
}

TEST(PayloadReader, FailsOnEveryCutOfAPayloadAndReadsNothingBeyondIt) {
    const Bytes whole = PayloadWriter{}.U32(1).Text("ab").Align().Text16(u"cd").Units(u"ef").Take();
    for (size_t size = 0; size <= whole.size(); ++size) {
        const Bytes cut = ToBytes(ByteView{whole}.first(size));
        PayloadReader in{cut};
        const uint32_t word = in.U32();
        const std::string text = in.Text();
        in.Align();
        const std::u16string wide = in.Text16();
        const std::u16string units = in.Units(2);
        EXPECT_EQ(in.Ok(), size == whole.size()) << size;
        EXPECT_EQ(word == 1 && text == "ab" && wide == u"cd" && units == u"ef", in.Done()) << size;
    }
    PayloadReader in{whole};
    EXPECT_TRUE(in.Units(SIZE_MAX / 2 + 2).empty() && !in.Ok());
}

}  // namespace
}  // namespace trv
