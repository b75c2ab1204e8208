#include "Service/link/tunnel.h"

#include "protocol/payload.h"

namespace trv {
namespace {

constexpr uint8_t kLastRequestSignatureMode = 4;
constexpr uint8_t kLastAnswerSignatureMode = 1;

TunnelHeader ReadHeader(PayloadReader& in) {
    TunnelHeader header;
    header.requestId = in.U16();
    header.signatureMode = in.U8();
    if (header.signatureMode != 0) {
        header.signatureLength = in.U16();
        in.Raw(header.signatureLength);
    }
    header.type = in.U8();
    header.commandId = in.U16();
    header.length = in.U32();
    return header;
}

}  // namespace

std::optional<TunnelHeader> ParseTunnelRequest(ByteView request) {
    PayloadReader in{request};
    const TunnelHeader header = ReadHeader(in);
    if (!in.Ok() || header.signatureMode > kLastRequestSignatureMode ||
        (header.type != TunnelHeader::kWantsNoAnswer && header.type != TunnelHeader::kWantsAnswer))
        return std::nullopt;
    return header;
}

TunnelAnswer ParseTunnelAnswer(ByteView gathered) {
    PayloadReader in{gathered};
    const TunnelHeader header = ReadHeader(in);
    if (header.signatureMode > kLastAnswerSignatureMode || header.length > kMaxTunnelAnswer)
        return {TunnelAnswer::Malformed};
    PayloadReader body{in.Raw(header.length)};
    if (!in.Ok())
        return {TunnelAnswer::Incomplete};
    const uint16_t result = body.U16();
    return {TunnelAnswer::Complete, header, result, ToBytes(body.Rest())};
}

}  // namespace trv
