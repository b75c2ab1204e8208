/*
 * Speaks the packet protocol with the service over one socket. Receive() cuts the incoming bytes
 * into packets and queues them in m_received; the waits search there and block for more only when
 * nothing fits. Taking a packet removes it and leaves other kinds in order, so responses and
 * events can be asked for in another order than they came. WaitFor() reports a lost connection as
 * HungUp and a timeout as a plain runtime_error.
 */
#include "tests/rig/raw_client.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/format.h"
#include "tests/support/test_pc.h"

namespace trv::test {
namespace {

RawClient::Filter IsResponse(uint32_t packetId) {
    return [=](const Received& packet) {
        return packet.CmdType == TRV_TYPE_RESPONSE && packet.PacketId == packetId;
    };
}

RawClient::Filter IsEvent(uint32_t eventId) {
    return [=](const Received& packet) { return packet.CmdType == TRV_TYPE_EVENT && packet.CmdId == eventId; };
}

}  // namespace

int32_t Received::Word(size_t index) const {
    PayloadReader in{payload};
    // A word is four bytes, so Word(2) skips 8 and needs a payload of at least 12.
    in.Raw(index * 4);
    const int32_t word = in.I32();
    if (!in.Ok())
        throw std::runtime_error{Format("packet %u (error %u) has no word %u", CmdId, ErrorCode, index)};
    return word;
}

RawClient::RawClient(uint16_t port) : m_socket(os::Socket::Connect(port, PatienceMs())) {
    // This uses packet id 1, so the caller's first Send() returns 2.
    Request(TRV_CMD_GET_DIAGNOSIS);
}

uint32_t RawClient::Send(uint32_t cmdId, Bytes payload) {
    SendBytes(
        CommandPacket{.CmdId = cmdId, .PacketId = m_nextPacketId, .payload = std::move(payload)}.Serialize());
    return m_nextPacketId++;
}

void RawClient::SendBytes(ByteView bytes) const {
    if (!m_socket.SendAll(bytes, PatienceMs()))
        throw HungUp{"cannot send to the service"};
}

bool RawClient::Receive(uint32_t timeoutMs) {
    // Silence is no failure: callers check the clock and m_received themselves.
    if (!os::WaitReadable(m_socket, timeoutMs))
        return true;
    uint8_t block[65536];
    const std::optional<size_t> count = m_socket.Receive(block);
    m_stream.insert(m_stream.end(), block, block + count.value_or(0));

    ByteView rest = m_stream;
    while (const auto header = PacketHeader::Parse(rest)) {
        // Checked before waiting for the payload, or a wrong size could hold the loop up for bytes
        // that never come.
        if (header->Magic != kPacketMagic || header->PayloadSize > kMaxResponsePayload)
            throw std::runtime_error{"the service sent a broken packet"};
        // A packet may come in pieces: what is here stays in m_stream until a later call completes
        // it.
        if (rest.size() < kPacketHeaderSize + header->PayloadSize)
            break;
        Received packet{CommandPacket::From(*header, rest.subspan(kPacketHeaderSize, header->PayloadSize))};
        // Only a response uses up an abandoned id; an event with the same number is kept.
        if (packet.CmdType != TRV_TYPE_RESPONSE || !m_abandoned.erase(packet.PacketId))
            m_received.push_back(std::move(packet));
        rest = rest.subspan(kPacketHeaderSize + header->PayloadSize);
    }
    m_stream = ToBytes(rest);
    return count.has_value();
}

void RawClient::ReceiveWaiting() {
    // Receive(0) also returns true when nothing has come, so WaitReadable() ends the loop on a
    // quiet connection. A lost connection ends it without a throw.
    while (os::WaitReadable(m_socket, 0) && Receive(0)) {
    }
}

Received RawClient::WaitFor(const std::string& what, const Filter& wanted) {
    for (const uint32_t start = os::TickCount(); os::TickCount() - start < PatienceMs();) {
        if (const auto found = std::find_if(m_received.begin(), m_received.end(), wanted);
            found != m_received.end()) {
            Received packet = std::move(*found);
            m_received.erase(found);
            return packet;
        }
        if (!Receive(1000))
            throw HungUp{"the service hung up before " + what};
    }
    throw std::runtime_error{"waited in vain for " + what};
}

Received RawClient::WaitForResponse(uint32_t packetId) {
    return WaitFor(Format("the response to packet %u", packetId), IsResponse(packetId));
}

// Only looks: the response stays queued for WaitForResponse() to take.
bool RawClient::HasResponse(uint32_t packetId) {
    ReceiveWaiting();
    return std::any_of(m_received.begin(), m_received.end(), IsResponse(packetId));
}

std::optional<Received> RawClient::RequestUnlessModuleChanges(uint32_t cmdId) {
    const auto changes = [this] {
        return std::count_if(m_received.begin(), m_received.end(), IsEvent(TRV_EVENT_MODULE_STATE));
    };
    // Changes that have already arrived must be in the first count, so that only a later one gives
    // the request up.
    ReceiveWaiting();
    const auto before = changes();
    const uint32_t packetId = Send(cmdId);
    for (const uint32_t start = os::TickCount(); os::TickCount() - start < PatienceMs();) {
        // Looked for before the change, so the answer wins when both have arrived.
        if (const auto found = std::find_if(m_received.begin(), m_received.end(), IsResponse(packetId));
            found != m_received.end()) {
            Received packet = std::move(*found);
            m_received.erase(found);
            return packet;
        }
        if (changes() > before) {
            // Lets Receive() drop a late answer, which would otherwise turn up in TakeResponses().
            // The event itself stays queued.
            m_abandoned.insert(packetId);
            return std::nullopt;
        }
        if (!Receive(1000))
            throw HungUp{Format("the service hung up before the response to packet %u", packetId)};
    }
    throw std::runtime_error{Format("waited in vain for the response to packet %u", packetId)};
}

std::vector<Received> RawClient::TakeResponses(uint32_t timeoutMs) {
    const auto isResponse = [](const Received& packet) { return packet.CmdType == TRV_TYPE_RESPONSE; };
    std::vector<Received> responses;
    for (const uint32_t start = os::TickCount();;) {
        std::copy_if(m_received.begin(), m_received.end(), std::back_inserter(responses), isResponse);
        std::erase_if(m_received, isResponse);
        // Unsigned, so it stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32.
        const uint32_t spent = os::TickCount() - start;
        if (!responses.empty() || spent >= timeoutMs)
            return responses;
        // Cannot go below zero, as spent is less than timeoutMs here: 120 of 500 spent leaves 380.
        if (!Receive(timeoutMs - spent))
            throw HungUp{"the service hung up"};
    }
}

Received RawClient::WaitForEvent(uint32_t eventId, const Filter& filter) {
    for (;;) {
        Received event = WaitFor(Format("event %u", eventId), IsEvent(eventId));
        if (!filter || filter(event))
            return event;
    }
}

Received RawClient::WaitForEvent(uint32_t eventId, int32_t firstWord) {
    // Word() throws on a short payload, which would end the wait instead of passing over the
    // event.
    return WaitForEvent(
        eventId, [=](const Received& event) { return event.payload.size() >= 4 && event.Word() == firstWord; });
}

size_t RawClient::CountEvents(uint32_t eventId) {
    ReceiveWaiting();
    return std::count_if(m_received.begin(), m_received.end(), IsEvent(eventId));
}

std::vector<Received> RawClient::TakeEvents() {
    ReceiveWaiting();
    const auto isEvent = [](const Received& packet) { return packet.CmdType == TRV_TYPE_EVENT; };
    std::vector<Received> events;
    std::copy_if(m_received.begin(), m_received.end(), std::back_inserter(events), isEvent);
    std::erase_if(m_received, isEvent);
    return events;
}

void RawClient::ForgetEvents() {
    ReceiveWaiting();
    // Responses stay queued and can still be waited for.
    std::erase_if(m_received, [](const Received& packet) { return packet.CmdType == TRV_TYPE_EVENT; });
}

}  // namespace trv::test
