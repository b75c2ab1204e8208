#include "SDK/packet_stream.h"

#include <utility>

#include "debuglog/log.h"

namespace trv {
namespace {

bool Validate(const PacketHeader& header) {
    constexpr const char* kFunction = "CommandPacket::Validate";
    if (header.Magic != kPacketMagic) {
        LOG_AS(kFunction, log::kInfo, "Packet has a faulty magic number: %x, it should be %x", header.Magic,
               kPacketMagic);
        return false;
    }
    if (header.PayloadSize > kMaxResponsePayload) {
        LOG_AS(kFunction, log::kWarning, "Payload is too big big for this class: %d, max is: %d",
               header.PayloadSize, kMaxResponsePayload);
        return false;
    }
    return true;
}

}  // namespace

std::vector<CommandPacket> PacketStream::HandleReceivedPacket(ByteView bytes) {
    constexpr const char* kFunction = "TrelvaneConnection::HandleReceivedPacket";
    LOG_AS(kFunction, log::kInfo, "Handle a new packet (size %d)", bytes.size());
    if (m_leftovers.empty())
        return HandleMergedReceivedPacket(bytes, false);

    Bytes merged = std::exchange(m_leftovers, {});
    merged.insert(merged.end(), bytes.begin(), bytes.end());
    LOG_AS(kFunction, log::kInfo, "Merged new packet with leftover (new size %d)", merged.size());
    return HandleMergedReceivedPacket(merged, true);
}

std::vector<CommandPacket> PacketStream::HandleMergedReceivedPacket(ByteView bytes, bool hadLeftovers) {
    constexpr const char* kFunction = "TrelvaneConnection::HandleMergedReceivedPacket";
    std::vector<CommandPacket> packets;
    while (const auto header = PacketHeader::Parse(bytes)) {
        if (!Validate(*header)) {
            LOG_AS(kFunction, log::kWarning, "Packet validation failed.");
            return packets;
        }
        const size_t packetSize = kPacketHeaderSize + header->PayloadSize;
        if (bytes.size() < packetSize) {
            LOG_AS(kFunction, log::kInfo, "Message not complete, save as leftovers (size %d).", bytes.size());
            break;
        }
        if (std::exchange(hadLeftovers, false))
            LOG_AS(kFunction, log::kInfo, "Message complete - remove leftovers.");

        if (header->CmdType == TRV_TYPE_RESPONSE || header->CmdType == TRV_TYPE_EVENT)
            packets.push_back(
                CommandPacket::From(*header, bytes.subspan(kPacketHeaderSize, header->PayloadSize)));
        else
            LOG_AS(kFunction, log::kWarning, "Unsupported command type: %d, packet dropped.", header->CmdType);

        bytes = bytes.subspan(packetSize);
        if (!bytes.empty()) {
            LOG_AS(kFunction, log::kInfo,
                   "Another message found in packet, will parse that as well (size left %d).", bytes.size());
        }
    }
    m_leftovers = ToBytes(bytes);
    return packets;
}

}  // namespace trv
