#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>

#include "platform/socket.h"
#include "protocol/module_types.h"
#include "protocol/packet.h"

namespace trv::test {

/// A packet from the service.
struct Received : CommandPacket {
    /// The n-th word of the payload.
    int32_t Word(size_t index = 0) const;
    /// The payload up to its first NUL.
    std::string Text() const { return PayloadReader{payload}.TextOrRest(); }
};

/// A client that speaks packets. A wait that runs out throws, which fails the test.
class RawClient {
public:
    struct HungUp : std::runtime_error {
        using runtime_error::runtime_error;
    };

    RawClient() = default;
    /// Returns once the service knows of the client, so that it misses no later event.
    explicit RawClient(uint16_t port);

    /// Returns the packet id.
    uint32_t Send(uint32_t cmdId, Bytes payload = {});
    void SendBytes(ByteView bytes) const;
    Received WaitForResponse(uint32_t packetId);
    bool HasResponse(uint32_t packetId);
    /// All that have arrived, after waiting at most this long for the first.
    std::vector<Received> TakeResponses(uint32_t timeoutMs);
    Received Request(uint32_t cmdId, Bytes payload = {}) {
        return WaitForResponse(Send(cmdId, std::move(payload)));
    }
    /// Like Request(), but nothing when the module's state changes first: that cancels the requests that the
    /// service has queued, without an answer. An answer that still comes is dropped.
    std::optional<Received> RequestUnlessModuleChanges(uint32_t cmdId);

    using Filter = std::function<bool(const Received&)>;
    /// Takes the oldest event with this id that passes the filter, and drops the older ones that do not.
    Received WaitForEvent(uint32_t eventId, const Filter& filter = nullptr);
    /// The same for an event whose first word is this.
    Received WaitForEvent(uint32_t eventId, int32_t firstWord);
    /// The events with this id that have arrived and not been taken.
    size_t CountEvents(uint32_t eventId);
    /// Every event that has arrived and not been taken, in the order in which they came.
    std::vector<Received> TakeEvents();
    void ForgetEvents();

    const os::Socket& Socket() const { return m_socket; }

private:
    Received WaitFor(const std::string& what, const Filter& wanted);
    /// False when the connection is down.
    bool Receive(uint32_t timeoutMs);
    void ReceiveWaiting();

    os::Socket m_socket;
    Bytes m_stream;
    std::deque<Received> m_received;
    /// Requests whose answers nobody waits for any more.
    std::set<uint32_t> m_abandoned;
    uint32_t m_nextPacketId = 1;
};

}  // namespace trv::test
