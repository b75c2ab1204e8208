/*
 * Turns packets into bytes and back: Parse() reads the header words, From() joins them with a
 * payload, and Serialize() writes both in the same wire order.
 */
#include "protocol/packet.h"

namespace trv {

std::optional<PacketHeader> PacketHeader::Parse(ByteView bytes) {
    PayloadReader in{bytes};
    // Braces evaluate from left to right, so the reads follow the wire order. Magic is passed on
    // uncompared.
    const PacketHeader header{in.U32(), in.U32(), in.U32(), in.U32(), in.U32(), in.U32(), in.U32()};
    return in.Ok() ? std::optional{header} : std::nullopt;
}

CommandPacket CommandPacket::From(const PacketHeader& header, ByteView payload) {
    return {header.CmdType, header.CmdId, header.ClientId, header.PacketId, header.ErrorCode, ToBytes(payload)};
}

CommandPacket CommandPacket::Event(uint32_t eventId, Bytes payload, uint32_t clientId) {
    return {TRV_TYPE_EVENT, eventId, clientId, 0, TRV_NO_ERRORS, std::move(payload)};
}

// Repeats the request's command, client and packet ids, so that the answer can be matched to it.
CommandPacket CommandPacket::Response(uint32_t errorCode, Bytes answer) const {
    return {TRV_TYPE_RESPONSE, CmdId, ClientId, PacketId, errorCode, std::move(answer)};
}

Bytes CommandPacket::Serialize() const {
    PayloadWriter out;
    out.U32(kPacketMagic).U32(CmdType).U32(CmdId).U32(ClientId).U32(PacketId).U32(ErrorCode);
    return out.U32(static_cast<uint32_t>(payload.size())).Raw(payload).Take();
}

}  // namespace trv
