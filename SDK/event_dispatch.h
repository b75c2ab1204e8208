#pragma once

#include "protocol/packet.h"

namespace trv {

struct CoreMulticastHandler {
    /// Turns an event into calls of its subscribers. What lies beyond the payload counts as 0 or empty.
    static void HandleMulticastMessage(const CommandPacket& event);
};

}  // namespace trv
