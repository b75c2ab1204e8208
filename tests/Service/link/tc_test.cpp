#include <gmock/gmock.h>

#include "Service/core/data_cache.h"
#include "Service/core/module_state.h"
#include "Service/link/tc_handler.h"
#include "Service/link/tunnel.h"

namespace trv {
namespace {

using testing::ElementsAre;

TEST(TcFrames, ComeOutWholeHoweverTheBytesAreCutAndWhateverLiesBetween) {
    const std::vector<Bytes> frames = {{2, 1, 0, 0, 9, 0},
                                       {2, 2, 3, 0, 7, 0, 1, 0, 3, 0, 2, 2, 2},
                                       {2, 0x83, 1, 2},
                                       {2, 2, 3, 0, 7, 0, 0, 0, 0, 0},
                                       {2, 3, 3, 0, 7, 0, 1, 0, 5, 0}};
    Bytes stream;
    for (const Bytes& frame : frames) {
        stream.insert(stream.end(), {'\r', '\n'});
        stream.insert(stream.end(), frame.begin(), frame.end());
    }

    for (size_t size = 1; size <= stream.size(); ++size) {
        TcFrameReader reader;
        std::vector<Bytes> read;
        for (size_t at = 0; at < stream.size(); at += size) {
            ByteView piece = ByteView{stream}.subspan(at, std::min(size, stream.size() - at));
            while (const auto frame = reader.Next(piece))
                read.push_back(ToBytes(frame->Raw()));
        }
        EXPECT_EQ(read, frames) << size;
    }
}

TEST(Tunnel, ARequestNeedsAWholeHeaderOfAKnownKind) {
    const auto signedRequest = ParseTunnelRequest(Bytes{1, 2, 4, 2, 0, 9, 9, 4, 5, 0, 6, 0, 0, 0});
    ASSERT_TRUE(signedRequest);
    EXPECT_EQ(signedRequest->requestId, 0x201);
    EXPECT_EQ(signedRequest->type, TunnelHeader::kWantsAnswer);
    EXPECT_EQ(signedRequest->length, 6u);

    for (const Bytes& request : {Bytes{},
                                 {1, 0, 0, 4, 0, 0, 0, 0, 0},
                                 {1, 0, 0, 2, 0, 0, 0, 0, 0, 0},
                                 {1, 0, 5, 0, 0, 4, 0, 0, 0, 0, 0, 0},
                                 {1, 0, 1, 255, 255, 4, 0, 0, 0, 0, 0, 0}})
        EXPECT_FALSE(ParseTunnelRequest(request)) << testing::PrintToString(request);
}

TEST(Tunnel, AnAnswerIsCompleteWhenItsLengthHasArrived) {
    struct Case {
        Bytes bytes;
        TunnelAnswer::Status status;
        uint16_t result = 0;
        Bytes data;
    };
    for (const Case& c :
         {Case{{1, 0, 0, 2, 0, 0, 4, 0, 0, 0, 7, 0, 8, 9, 10}, TunnelAnswer::Complete, 7, {8, 9}},
          {{1, 0, 1, 1, 0, 99, 2, 0, 0, 3, 0, 0, 0, 7, 0, 8}, TunnelAnswer::Complete, 7, {8}},
          {{1, 0, 0, 2, 0, 0, 1, 0, 0, 0, 7}, TunnelAnswer::Complete},
          {{1, 0, 0, 2, 0, 0, 4, 0, 0, 0, 7, 0, 8}, TunnelAnswer::Incomplete},
          {{1, 0, 1, 200, 0, 2, 0, 0, 0, 0, 0, 0}, TunnelAnswer::Incomplete},
          {{1, 0, 2, 0, 0, 2, 0, 0, 0, 0, 0, 0}, TunnelAnswer::Malformed},
          {{1, 0, 0, 2, 0, 0, 255, 255, 255, 255}, TunnelAnswer::Malformed}}) {
        const TunnelAnswer answer = ParseTunnelAnswer(c.bytes);
        EXPECT_EQ(std::tie(answer.status, answer.result, answer.data), std::tie(c.status, c.result, c.data))
            << testing::PrintToString(c.bytes);
    }
}

// No port is open, so every write fails; the module's frames are fed in by hand.
struct TcHandler : testing::Test, TcOwner, UnsolicitedParser {
    TcHandler() { handler.SetCurrentSender(this); }

    void TcResult() override { heard.push_back("result"); }
    bool TcUnsolicited(const TcFrame& datagram) override {
        heard.emplace_back(AsText(datagram.Payload()));
        return true;
    }
    bool IsReport(std::string_view) const override { return true; }
    bool AnnouncedNextLine() const override { return false; }
    bool ParseForUnsolicitedAt(std::string_view line, bool) override {
        heard.emplace_back(line);
        return true;
    }
    void Receive(const TcFrame& frame) { handler.ParseTcData(frame.Raw()); }

    std::vector<std::string> heard;
    int writes = 0;
    os::Event event;
    Catalog catalog;
    CDataCache cache;
    CCmdHandler queue{event, catalog};
    CModuleState state{queue, cache};
    CAtHandler atHandler{state, *this, [] {}};
    CTcHandler handler{state, atHandler, [this] { ++writes; }};
};

TEST_F(TcHandler, WithEchoOnOnlyWhatFollowsTheEchoCanBeTheResponse) {
    const TcFrame early = TcFrame::Datagram(1, 0, AsBytes("early"));
    CTcCmdData data{0, 1, AsBytes("request"), *this};
    handler.SendTcCommand(data);
    EXPECT_EQ(handler.SendTcCommand(data), TRV_INTERNAL_ERROR);

    Receive(TcFrame::AckFor(data.m_frame, 0));
    Receive(early);
    Receive(data.m_frame);
    Receive(TcFrame::Datagram(1, 0, AsBytes("not yet")));
    Receive(TcFrame::AckFor(early, 5));
    EXPECT_THAT(heard, ElementsAre("early", "result"));
    EXPECT_EQ(writes, 2) << "the request and one acknowledgement";
}

TEST_F(TcHandler, TextThatFollowsTheCloseReachesTheAtHandler) {
    state.SetEchoDisabled();
    CTcCmdClose close{*this};
    handler.SendTcCommand(close);
    handler.ParseTcData(Bytes{2, 1, 1, 0, 0, 0});
    EXPECT_THAT(heard, ElementsAre());
    handler.ParseTcData(Bytes{2, 1, 0, 0, 9, 0, '*', 'A', '\r'});
    EXPECT_THAT(heard, ElementsAre("result", "*A"));
}

TEST_F(TcHandler, AResetForgetsThePendingFrameAndOneThatHasArrivedInPart) {
    state.SetEchoDisabled();
    CTcCmdData data{0, 1, {}, *this};
    handler.SendTcCommand(data);
    handler.ParseTcData(Bytes{2, 2, 3, 0, 0, 0, 0, 0, 200, 0});
    handler.Reset();
    EXPECT_NE(handler.SendTcCommand(data), TRV_INTERNAL_ERROR);
    Receive(TcFrame::AckFor(data.m_frame, 0));
    EXPECT_THAT(heard, ElementsAre("result"));
}

}  // namespace
}  // namespace trv
