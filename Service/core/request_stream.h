#pragma once

#include <vector>

#include "protocol/packet.h"

namespace trv {

/// Cuts the bytes from one client into packets, however they arrive.
class RequestStream {
public:
    struct Request {
        CommandPacket packet;
        bool reassembled = false;  ///< It came in more than one block.
        bool oversized = false;    ///< Its payload is being skipped, and it has to be refused.
    };

    /// The requests that this block completes. After a wrong magic number the rest of the block is dropped.
    std::vector<Request> Take(ByteView block);

private:
    /// Moves bytes from the block until `m_partial` has `size` of them; false when the block ran out first.
    bool Fill(ByteView& block, size_t size);

    Bytes m_partial;
    size_t m_toSkip = 0;
};

}  // namespace trv
