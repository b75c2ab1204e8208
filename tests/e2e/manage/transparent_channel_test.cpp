#include "sim/transparent_channel.h"

#include "tests/SDK/support/journal.h"
#include "tests/rig/service_test.h"

namespace trv::test {
namespace {

using testing::ElementsAre;
using Datagram = sim::TransparentChannel::Datagram;

constexpr uint8_t kWantsNoAnswer = 1;
constexpr uint8_t kWantsAnswer = 4;

/// Every byte value, those of line ends and frame starts among them.
std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i + i / 256);
    return bytes;
}

Bytes Tunnelled(uint8_t type, size_t size = 20) {
    return PayloadWriter{}.U16(77).U8(0).U8(type).U16(5).U32(size - 10).Raw(AsBytes(Pattern(size - 10))).Take();
}

Bytes Counted(ByteView bytes) {
    return PayloadWriter{}.U32(bytes.size()).Raw(bytes).Take();
}

struct TransparentChannel : ServiceTest {
    TransparentChannel() { StartWithModem(); }
    auto Channel() { return modem.Get<sim::TransparentChannel>(); }
    Received Send(ByteView request) {
        return client.Request(TRV_CMD_TRANSPARENT_CHANNEL_SEND, Counted(request));
    }
};

TEST_F(TransparentChannel, Carries64KiBFromTheClientLibraryAndThenSpeaksTextAgain) {
    Channel()->answerData = Pattern(3000);
    modem.SplitWrites(7);
    const Bytes request = Tunnelled(kWantsAnswer, 65536);
    ASSERT_TRUE(AwaitClientLibrary());
    const auto channel = Own(IMbnTransparentChannelGetNew());
    uint32_t id = 0;
    EXPECT_EQ(channel->TransparentChannelSend(request.data(), request.size(), &id), MBN_OK);

    EXPECT_THAT(modem.Commands(), ElementsAre("AT*EETC=?", "ATE0", "AT*EETC=2", "ATE1"));
    EXPECT_THAT(Channel()->datagrams, ElementsAre(Datagram{1, 65535}, Datagram{0, 1}));
    EXPECT_TRUE(Channel()->requests == std::vector{std::string{AsText(request)}});
    EXPECT_EQ(CountInLog("m_AnswerSize = 3000"), 1u);
    EXPECT_EQ(client.Request(TRV_CMD_GET_MODEL).Text(), "K9000");

    Journal journal;
    journal.Subscribe({MBN_EVENT_TYPE_TRANSPARENT_CHANNEL_EVENTS});
    const Bytes small = Tunnelled(kWantsNoAnswer);
    EXPECT_EQ(journal.Completion(
                  channel->TransparentChannelSendAsync(small.data(), small.size(), &journal.requestId)),
              "16 TransparentChannelSend 0");
}

TEST_F(TransparentChannel, TracesTheSwitchesOfThePortAmongItsFrames) {
    EXPECT_EQ(Send(Tunnelled(kWantsNoAnswer)).ErrorCode, TRV_NO_ERRORS);
    constexpr std::string_view kTraced = "\t1\t2\tCCmdTransparentChannelSend::AtResult\tGot result from Cmd: ";
    for (const char* command : {"AT*EETC=?", "ATE0", "AT*EETC=2", "ATE1"})
        EXPECT_EQ(CountInLog(std::string{kTraced} + command), 1u) << command;
    EXPECT_EQ(CountInLog("CCmdTransparentChannelSend::AtResult"), 4u);
}

TEST_F(TransparentChannel, GivesTheClientItsOwnAnswerWhole) {
    const std::string data = Pattern(65000);
    Channel()->answerResult = 3;
    Channel()->answerData = data;
    Channel()->answerDatagramSize = 40000;
    // An empty one, and the answer to another request.
    Channel()->strayDatagrams = {"", {78, 0, 0, 2, 5, 0, 2, 0, 0, 0, 9, 0}};
    const Received answer = Send(Tunnelled(kWantsAnswer));
    EXPECT_EQ(answer.ErrorCode, TRV_NO_ERRORS);
    EXPECT_TRUE(answer.payload == PayloadWriter{}.U32(3).Raw(Counted(AsBytes(data))).Take());

    Channel()->answerData = "";
    Channel()->answerDatagramSize = 1;
    EXPECT_EQ(Send(Tunnelled(kWantsAnswer)).payload, Words(3, 0));
    const Received none = Send(Tunnelled(kWantsNoAnswer));
    EXPECT_TRUE(none.ErrorCode == TRV_NO_ERRORS && none.payload.empty());
}

TEST_F(TransparentChannel, RefusesWhatIsNoRequestWithoutTouchingTheModule) {
    for (const Bytes& payload :
         {Bytes{}, Words(0), Words(13, 0, 0, 0), Counted(Bytes{1, 0, 0, 4}), Counted(Tunnelled(3))})
        EXPECT_EQ(client.Request(TRV_CMD_TRANSPARENT_CHANNEL_SEND, payload).ErrorCode, TRV_INTERNAL_ERROR);
    EXPECT_THAT(modem.Commands(), ElementsAre());

    for (const sim::Reply& reply : {sim::Error(), sim::Answer("*EETC: (1-2)"), sim::Answer("*EETC: (1)")}) {
        modem.AnswerNext("EETC=?", reply);
        EXPECT_EQ(Send(Tunnelled(kWantsAnswer)).ErrorCode, TRV_NOT_SUPPORTED);
    }
    EXPECT_EQ(modem.Count("ATE0"), 0u);
}

TEST_F(TransparentChannel, AFailedSwitchOrAMissingAnswerRestartsTheLink) {
    modem.FailNext("ATE1");
    EXPECT_EQ(Send(Tunnelled(kWantsAnswer)).ErrorCode, TRV_INTERNAL_ERROR);
    client.WaitForEvent(TRV_EVENT_MODULE_STATE, MODULE_STATE_ABSENT);
    modem.Plug();
    AwaitModem();

    // With this signature mode it is not acknowledged, and the modem sends no more.
    Channel()->strayDatagrams = {{77, 0, 9, 2, 5, 0, 0, 0, 0, 0}};
    client.Send(TRV_CMD_TRANSPARENT_CHANNEL_SEND, Counted(Tunnelled(kWantsAnswer)));
    WaitForLog("Unhandled TC data");
    Advance(35001);
    WaitForLog("Aborting CCmdTransparentChannelSend");
    modem.Plug();
    AwaitModem();
    Channel()->strayDatagrams.clear();
    EXPECT_EQ(Send(Tunnelled(kWantsAnswer)).payload, Words(0, 0));
}

TEST_F(TransparentChannel, ABufferBelongsToItsClient) {
    const Bytes request = Tunnelled(kWantsNoAnswer);
    const auto piece = [&](int32_t id, size_t at, size_t size) {
        return PayloadWriter{}.I32(id).Raw(Counted(ByteView{request}.subspan(at, size))).Take();
    };
    const int32_t id = client.Request(TRV_CMD_TRANSFER_BUFFER, piece(-1, 0, 7)).Word();
    EXPECT_EQ(client.Request(TRV_CMD_TRANSFER_BUFFER, piece(id, 7, 13)).Word(), id);
    EXPECT_EQ(client.Request(TRV_CMD_TRANSFER_BUFFER, Words(id, 5, 0)).ErrorCode, TRV_INVALID_PARAMETER);
    EXPECT_EQ(client.Request(TRV_CMD_FREE_BUFFER, Words(-1)).ErrorCode, TRV_INVALID_PARAMETER);

    RawClient other{port};
    EXPECT_EQ(other.Request(TRV_CMD_TRANSFER_BUFFER, piece(id, 0, 1)).ErrorCode, TRV_INVALID_PARAMETER);
    EXPECT_EQ(other.Request(TRV_CMD_TRANSPARENT_CHANNEL_SEND_BUFFER, Words(id)).ErrorCode, TRV_INTERNAL_ERROR);
    EXPECT_EQ(other.Request(TRV_CMD_FREE_BUFFER, Words(id)).ErrorCode, TRV_INVALID_PARAMETER);

    EXPECT_EQ(client.Request(TRV_CMD_TRANSPARENT_CHANNEL_SEND_BUFFER, Words(id)).ErrorCode, TRV_NO_ERRORS);
    EXPECT_THAT(Channel()->requests, ElementsAre(AsText(request)));
    EXPECT_EQ(client.Request(TRV_CMD_FREE_BUFFER, Words(id)).Word(), id);
    EXPECT_EQ(client.Request(TRV_CMD_FREE_BUFFER, Words(id)).ErrorCode, TRV_INTERNAL_ERROR);
}

/// As many clients as the service takes, so that each one's share of the uploads is the smallest.
struct Uploads : ServiceTest {
    static constexpr size_t kClients = 20;
    Uploads() {
        pc.Set("NCoreClients", kClients);
        StartWithModemAndNoLog();
    }
};

TEST_F(Uploads, GiveEachConnectionItsShareOfTheBuffers) {
    constexpr size_t kShare = (size_t{64} << 20) / kClients;
    constexpr size_t kPiece = kMaxRequestPayload - 8;
    constexpr size_t kFitting = kShare / kPiece;
    const Bytes piece = PayloadWriter{}.I32(-1).Raw(Counted(Bytes(kPiece, 0x5A))).Take();

    // Sent at once and taken in their order: those past the client's share are refused.
    std::vector<uint32_t> packetIds;
    for (size_t i = 0; i < kFitting + 10; ++i)
        packetIds.push_back(client.Send(TRV_CMD_TRANSFER_BUFFER, piece));
    for (size_t i = 0; i < packetIds.size(); ++i) {
        const ErrorCode expected = i < kFitting ? TRV_NO_ERRORS : TRV_INTERNAL_ERROR;
        ASSERT_EQ(client.WaitForResponse(packetIds[i]).ErrorCode, expected) << i;
    }
    // Another client has its own share, and the first one's comes back when it frees its buffer.
    RawClient other{port};
    EXPECT_EQ(other.Request(TRV_CMD_TRANSFER_BUFFER, piece).ErrorCode, TRV_NO_ERRORS);
    const int32_t id = client.Request(TRV_CMD_TRANSFER_BUFFER, Words(-1, 0)).Word();
    EXPECT_EQ(client.Request(TRV_CMD_FREE_BUFFER, Words(id)).Word(), id);
    EXPECT_EQ(client.Request(TRV_CMD_TRANSFER_BUFFER, piece).ErrorCode, TRV_NO_ERRORS);
}

}  // namespace
}  // namespace trv::test
