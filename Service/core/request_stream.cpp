#include "Service/core/request_stream.h"

#include <algorithm>

#include "debuglog/log.h"

namespace trv {
namespace {

constexpr int kLogComponent = log::kService;
constexpr char kCaller[] = "CClientHandler::ProcessData";

ByteView TakeUpTo(ByteView& block, size_t count) {
    const ByteView taken = block.first(std::min(count, block.size()));
    block = block.subspan(taken.size());
    return taken;
}

}  // namespace

bool RequestStream::Fill(ByteView& block, size_t size) {
    const ByteView taken = TakeUpTo(block, size - std::min(size, m_partial.size()));
    m_partial.insert(m_partial.end(), taken.begin(), taken.end());
    return m_partial.size() >= size;
}

std::vector<RequestStream::Request> RequestStream::Take(ByteView block) {
    std::vector<Request> requests;
    for (;;) {
        m_toSkip -= TakeUpTo(block, m_toSkip).size();
        const bool reassembled = !m_partial.empty();
        if (!Fill(block, kPacketHeaderSize))
            return requests;

        const PacketHeader header = *PacketHeader::Parse(m_partial);
        if (header.Magic != kPacketMagic) {
            LOG_AS(kCaller, log::kWarning, "Magic number is wrong => Discard packet");
            m_partial.clear();
            return requests;
        }

        const bool oversized = header.PayloadSize > kMaxRequestPayload;
        if (oversized) {
            LOG_AS(kCaller, log::kWarning, "Too large packet. Discard it!");
            m_toSkip = header.PayloadSize;
        } else if (const size_t size = kPacketHeaderSize + header.PayloadSize; !Fill(block, size)) {
            if (!reassembled)
                LOG_AS(kCaller, log::kInfo, "Split packet received: Remaining bytes (%d) in packet",
                       size - m_partial.size());
            return requests;
        }
        requests.push_back({CommandPacket::From(header, ByteView{m_partial}.subspan(kPacketHeaderSize)),
                            reassembled, oversized});
        m_partial.clear();
    }
}

}  // namespace trv
