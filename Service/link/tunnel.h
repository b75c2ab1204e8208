#pragma once

// The requests and answers that the datagrams of the transparent channel carry. Both start the same way:
//
//     u16 request id, u8 signature mode, [u16 signature length, signature,] u8 type, u16 command id, u32 length
//
// The signature is there unless its mode is 0. An answer goes on with a u16 result and its data.

#include <optional>

#include "platform/bytes.h"

namespace trv {

struct TunnelHeader {
    enum Type : uint8_t { kWantsNoAnswer = 1, kAnswer = 2, kWantsAnswer = 4 };

    uint16_t requestId = 0;
    uint8_t signatureMode = 0;
    uint16_t signatureLength = 0;
    uint8_t type = 0;
    uint16_t commandId = 0;
    uint32_t length = 0;
};

/// Nothing when the header is cut short, or has a signature mode or a type that no request has.
std::optional<TunnelHeader> ParseTunnelRequest(ByteView request);

/// More than any client can be given; it keeps a module gone wrong from using up the memory.
constexpr size_t kMaxTunnelAnswer = size_t{1} << 20;

struct TunnelAnswer {
    enum Status { Incomplete, Complete, Malformed };

    Status status = Incomplete;
    TunnelHeader header;
    uint16_t result = 0;
    Bytes data;
};

/// Looks at the bytes of an answer that have arrived so far.
TunnelAnswer ParseTunnelAnswer(ByteView gathered);

}  // namespace trv
