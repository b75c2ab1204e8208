#pragma once

// The blocks that clients upload in pieces, for a later send over the transparent channel. One for each
// connected client.

#include <optional>

#include "platform/bytes.h"

namespace trv {

/// For all clients together, so that no number of them can fill the process.
constexpr size_t kMaxClientBuffer = size_t{64} << 20;

/// The API server brackets every connection with these, so that no buffer outlives its client, not even one
/// whose upload is still in the command queue. A client's buffer holds at most `share` bytes.
void AdmitClientBufferOwner(uint32_t clientId, size_t share);
void DismissClientBufferOwner(uint32_t clientId);

/// False, with the content unchanged, when the client has gone or the buffer would pass its share or the limit.
bool AppendClientBuffer(uint32_t clientId, ByteView bytes);
/// A copy; the buffer stays.
std::optional<Bytes> GetClientBuffer(uint32_t clientId);
/// False when there was none.
bool FreeClientBuffer(uint32_t clientId);

}  // namespace trv
