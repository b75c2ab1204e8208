/*
 * Moves whole packets over plain blocking sockets and can play both ends of a connection in one
 * process. BareServer connects each client to its own listener, gives the accepted ends to a
 * thread and leaves the clients to the caller. Closing the clients comes before joining the
 * thread.
 */
#include "bench/wire.h"

#include <fcntl.h>
#include <sys/socket.h>

#include <cstring>
#include <stdexcept>

#include "protocol/packet.h"

namespace trv::bench {

Wire::Wire(os::Socket socket) : m_socket(std::move(socket)) {
    if (!m_socket)
        throw std::runtime_error{"no connection"};
    // Zero status flags clear O_NONBLOCK, so send and recv wait; ReceivePackets would take an
    // EAGAIN for a peer that has gone.
    fcntl(Descriptor(), F_SETFL, 0);
}

Wire Wire::To(uint16_t port) {
    return Wire{os::Socket::Connect(port, 10000)};
}

void Wire::Send(ByteView bytes) const {
    if (send(Descriptor(), bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error{"the peer has gone"};
}

bool Wire::ReceivePackets(size_t count) {
    while (count > 0) {
        const ByteView held = ByteView{m_buffer}.subspan(m_begin, m_end - m_begin);
        const auto header = PacketHeader::Parse(held);
        if (header && held.size() >= kPacketHeaderSize + header->PayloadSize) {
            if (header->ErrorCode != TRV_NO_ERRORS)
                throw std::runtime_error{"a request failed, so the figures would mean nothing"};
            // Bytes beyond this packet stay held, so one recv that brings three packets serves
            // three counts, even over several calls.
            m_begin += kPacketHeaderSize + header->PayloadSize;
            --count;
            continue;
        }
        std::memmove(m_buffer.data(), held.data(), held.size());
        const ssize_t received = recv(Descriptor(), &m_buffer[held.size()], m_buffer.size() - held.size(), 0);
        if (received <= 0)
            return false;
        m_begin = 0;
        m_end = held.size() + received;
    }
    return true;
}

BareServer::BareServer(size_t connections, std::function<bool(std::vector<Wire>&)> serve) {
    const os::Socket listener = os::Socket::Create();
    if (!listener.Bind(0) || !listener.Listen(1))
        throw std::runtime_error{"cannot listen"};
    std::vector<Wire> ends;
    while (clients.size() < connections) {
        clients.push_back(Wire::To(listener.LocalPort()));
        os::WaitReadable(listener, 10000);
        ends.emplace_back(listener.Accept());
    }
    m_thread = std::thread{[serve = std::move(serve), ends = std::move(ends)]() mutable {
        while (serve(ends)) {
        }
    }};
}

BareServer::~BareServer() {
    // The order matters: a `serve` blocked on reading returns only once its peer is closed, so
    // joining first could wait for ever.
    clients.clear();
    m_thread.join();
}

}  // namespace trv::bench
