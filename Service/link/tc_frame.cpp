#include "Service/link/tc_frame.h"

#include <algorithm>
#include <utility>

#include "protocol/payload.h"

namespace trv {
namespace {

constexpr uint16_t kTunnelProtocol = 3;
constexpr size_t kShortestFrame = 4;
constexpr size_t kDatagramHeader = 10;

PayloadWriter Start(TcFrame::Type type) {
    PayloadWriter out;
    out.U8(kTcVersion).U8(type);
    return out;
}

uint16_t WordOf(ByteView frame, size_t index) {
    PayloadReader in{frame};
    in.Raw(2 + 2 * index);
    return in.U16();
}

}  // namespace

TcFrame TcFrame::Close() {
    return TcFrame{Start(kControl).U16(kTcCommandClose).Take()};
}

TcFrame TcFrame::Datagram(uint16_t session, uint16_t sequence, ByteView payload) {
    const auto length = static_cast<uint16_t>(payload.size());
    return TcFrame{
        Start(kDatagram).U16(kTunnelProtocol).U16(session).U16(sequence).U16(length).Raw(payload).Take()};
}

TcFrame TcFrame::AckFor(const TcFrame& datagram, uint16_t result) {
    return TcFrame{
        Start(kAck).U16(datagram.Word(0)).U16(datagram.Word(1)).U16(datagram.Word(2)).U16(result).Take()};
}

uint16_t TcFrame::Word(size_t index) const {
    return WordOf(m_bytes, index);
}

ByteView TcFrame::Payload() const {
    return GetType() == kDatagram ? Raw().subspan(kDatagramHeader) : ByteView{};
}

std::optional<TcFrame> TcFrameReader::Next(ByteView& input) {
    if (m_partial.empty())
        input = {std::find(input.begin(), input.end(), kTcVersion), input.end()};
    while (!input.empty()) {
        const ByteView piece = input.first(std::min(Missing(), input.size()));
        m_partial.insert(m_partial.end(), piece.begin(), piece.end());
        input = input.subspan(piece.size());
        if (Missing() == 0)
            return TcFrame{std::exchange(m_partial, {})};
    }
    return std::nullopt;
}

/// As far as the bytes so far tell.
size_t TcFrameReader::Missing() const {
    if (m_partial.size() < kShortestFrame)
        return kShortestFrame - m_partial.size();
    switch (m_partial[1]) {
    case TcFrame::kControlResponse:
        return 6 - m_partial.size();
    case TcFrame::kAck:
        return kDatagramHeader - m_partial.size();
    case TcFrame::kDatagram:
        return kDatagramHeader + WordOf(m_partial, 3) - m_partial.size();
    default:
        return 0;
    }
}

}  // namespace trv
