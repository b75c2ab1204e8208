#pragma once

#include <optional>

#include "protocol/errors.h"
#include "protocol/ids.h"
#include "protocol/payload.h"

namespace trv {

constexpr uint32_t kPacketMagic = 0x216A6548;  // "Hej!"
constexpr size_t kPacketHeaderSize = 28;
/// The most that the service takes, and the most that the client library takes.
constexpr size_t kMaxRequestPayload = 4096 - kPacketHeaderSize;
constexpr size_t kMaxResponsePayload = 65535;

enum PacketType : uint32_t {
    TRV_TYPE_REQUEST = 1,
    TRV_TYPE_RESPONSE = 16,
    TRV_TYPE_EVENT = 17,
};

/// In an event, the `ClientId` that stands for every client.
constexpr uint32_t kAllClients = 0;

/// The seven words that start every packet on the wire.
struct PacketHeader {
    uint32_t Magic, CmdType, CmdId, ClientId, PacketId, ErrorCode, PayloadSize;

    /// Nothing when there are fewer than kPacketHeaderSize bytes.
    static std::optional<PacketHeader> Parse(ByteView bytes);
};

/// A request, a response or an event.
struct CommandPacket {
    uint32_t CmdType = TRV_TYPE_REQUEST;
    uint32_t CmdId = 0;
    uint32_t ClientId = 0;
    uint32_t PacketId = 0;
    uint32_t ErrorCode = TRV_NO_ERRORS;
    Bytes payload;

    static CommandPacket From(const PacketHeader& header, ByteView payload);
    static CommandPacket Event(uint32_t eventId, Bytes payload = {}, uint32_t clientId = kAllClients);
    /// The response to this request.
    CommandPacket Response(uint32_t errorCode, Bytes answer = {}) const;

    Bytes Serialize() const;
};

}  // namespace trv
