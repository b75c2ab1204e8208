#pragma once

#include "protocol/packet.h"

namespace trv {

/// Cuts the bytes of one connection into packets.
class PacketStream {
public:
    /// The packets that these bytes complete. At a header that cannot be one, the rest is dropped.
    std::vector<CommandPacket> HandleReceivedPacket(ByteView bytes);

private:
    std::vector<CommandPacket> HandleMergedReceivedPacket(ByteView bytes, bool hadLeftovers);

    Bytes m_leftovers;
};

}  // namespace trv
