#include <gtest/gtest.h>

#include "protocol/error_names.h"
#include "protocol/packet.h"
#include "protocol/payload.h"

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

TEST(PayloadReader, TellsWhetherATextEndedAtItsNulOrAtTheEnd) {
    for (const auto& [payload, text, terminated] : {std::tuple{"ab\0cd"sv, "ab"sv, true},
                                                    {"\0"sv, ""sv, true},
                                                    {"abc"sv, "abc"sv, false},
                                                    {""sv, ""sv, false}}) {
        PayloadReader in{AsBytes(payload)};
        bool ended = !terminated;
        EXPECT_EQ(in.TextOrRest(ended), text);
        EXPECT_EQ(ended, terminated) << text;
        EXPECT_TRUE(in.Ok());
    }
}

// A command that waits keeps only what its reading saw; read again over that much, it must answer the same.
TEST(PayloadReader, AnswersTheSameOverTheBytesThatItSaw) {
    using Reading = std::string (*)(PayloadReader&);
    struct Case {
        Reading reading;
        Bytes payload;
        size_t seen;
    };
    const Reading wordAndEnd = [](PayloadReader& in) {
        const std::string word = std::to_string(in.U32());
        return word + (in.Done() ? "." : "+");
    };
    const Reading texts = [](PayloadReader& in) {
        const std::string first = in.Text();
        const std::string second = in.Text();
        return first + "|" + second + (in.Ok() ? "" : "!");
    };
    const Reading padded = [](PayloadReader& in) {
        std::string text = in.Text();
        in.Align();
        return text + (in.Done() ? "." : "+");
    };
    const Reading textOrRest = [](PayloadReader& in) {
        bool terminated = false;
        const std::string text = in.TextOrRest(terminated);
        return text + (terminated ? "|" : "") + (in.Done() ? "." : "+");
    };
    const Reading length = [](PayloadReader& in) { return std::to_string(in.Remaining()); };
    const Reading limit = [](PayloadReader& in) { return in.LongerThan(4) ? std::string{"long"} : in.Text(); };
    const Bytes words = Words(7, 8, 9);
    for (const auto& [reading, payload, seen] :
         {Case{wordAndEnd, words, 5},
          {wordAndEnd, Words(7), 4},
          {wordAndEnd, Bytes{1, 2}, 2},
          {texts, PayloadWriter{}.Text("ab").Text("c").Text("d").Take(), 5},
          {texts, ToBytes(AsBytes("ab\0cd"sv)), 5},
          {padded, PayloadWriter{}.Text("a").Align().U8(1).Take(), 5},
          {padded, Bytes{'a', 0, 0}, 3},
          {textOrRest, ToBytes(AsBytes("ab\0cd"sv)), 4},
          {textOrRest, ToBytes(AsBytes("ab\0"sv)), 3},
          {textOrRest, ToBytes(AsBytes("abc"sv)), 3},
          {length, words, 12},
          {limit, words, 5},
          {limit, Bytes{'a', 0}, 2}}) {
        PayloadReader in{payload};
        const std::string answers = reading(in);
        EXPECT_EQ(in.Seen(), seen) << answers;
        PayloadReader again{ByteView{payload}.first(in.Seen())};
        EXPECT_EQ(reading(again), answers);
    }
}

// The service names only the codes that it refuses requests with; either side logs a number for the rest.
TEST(ErrorNames, EachSideNamesTheCodesThatItKnows) {
    struct Case {
        ErrorCode code;
        const char* service;
        const char* client;
    };
    for (const auto& [code, service, client] : {Case{0, nullptr, "TRV_NO_ERRORS"},
                                                {10, "TRV_INTERNAL_ERROR", "TRV_INTERNAL_ERROR"},
                                                {16, "TRV_DEVICE_ALREADY_OPEN", nullptr},
                                                {17, "TRV_IMPLICITY_DETATCHED", "TRV_IMPLICITY_DETATCHED"},
                                                {20, nullptr, nullptr},
                                                {21, nullptr, "TRV_TIMEOUT"},
                                                {32, "TRV_MODULE_INITIALIZING", "TRV_MODULE_INITIALIZING"},
                                                {33, nullptr, nullptr},
                                                {1012, nullptr, nullptr},
                                                {1023, nullptr, "TRV_SM47_MULTICAST_TIMEOUOT"},
                                                {CmsError(999), nullptr, "TRV_CMS999_OK"},
                                                {CmeError(150), nullptr, "TRV_CME150_INVALID_MOBILE_CLASS"},
                                                {CmeError(14), nullptr, nullptr}}) {
        EXPECT_STREQ(ErrorName(code, ErrorSide::Service), service) << code;
        EXPECT_STREQ(ErrorName(code, ErrorSide::Client), client) << code;
    }
}

}  // namespace
}  // namespace trv
