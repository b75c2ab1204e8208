#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/socket.h"
#include "protocol/packet.h"

namespace trv::test {

/// Stands in for the service: it takes one client, and answers as it was told to. A request for which it has
/// no answer is only recorded.
class PacketServer {
public:
    /// Takes a port and names it in the settings, but refuses clients until Listen().
    PacketServer();
    ~PacketServer();

    void Listen();
    void WaitForClient();
    /// Closes the connection.
    void Drop();

    /// For the next request with this id that has no answer yet.
    void Answer(uint32_t id, Bytes payload = {}, ErrorCode error = TRV_NO_ERRORS);
    void Fail(uint32_t id, ErrorCode error) { Answer(id, {}, error); }

    void SendBytes(ByteView bytes);
    void Send(const CommandPacket& packet) { SendBytes(packet.Serialize()); }
    void Event(uint32_t id, Bytes payload = {}) { Send(CommandPacket::Event(id, std::move(payload))); }

    /// The oldest request that has not been taken. Like WaitForClient(), it throws when none comes.
    CommandPacket TakeRequest();
    std::vector<CommandPacket> TakeRequests();

private:
    void Serve();
    void HandleRequests();

    os::SocketLibrary m_library;
    os::Socket m_listener = os::Socket::Create();
    std::recursive_mutex m_mutex;
    std::shared_ptr<os::Socket> m_client;
    Bytes m_stream;
    std::map<uint32_t, std::deque<CommandPacket>> m_answers;
    std::deque<CommandPacket> m_requests;
    std::atomic<bool> m_quit{false};
    std::thread m_thread;
};

}  // namespace trv::test
