// The packets that a client sends the service, and those that the service sends a client, however they are cut.

#include "SDK/packet_stream.h"
#include "Service/core/request_stream.h"
#include "tests/fuzz/cuts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    trv::RequestStream requests;
    trv::PacketStream answers;
    for (const std::string_view block : trv::fuzz::Blocks(data, size)) {
        const trv::ByteView bytes{reinterpret_cast<const uint8_t*>(block.data()), block.size()};
        for (const auto& request : requests.Take(bytes)) {
            if (!request.oversized && request.packet.payload.size() > trv::kMaxRequestPayload)
                __builtin_trap();
        }
        for (const auto& packet : answers.HandleReceivedPacket(bytes)) {
            if (packet.payload.size() > trv::kMaxResponsePayload)
                __builtin_trap();
        }
    }
    return 0;
}
