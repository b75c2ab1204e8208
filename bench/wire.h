#pragma once

// Blocking sockets with nothing around them, so that a figure and its floor are measured by the same code.

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket.h"

namespace trv::bench {

class Wire {
public:
    explicit Wire(os::Socket socket);
    static Wire To(uint16_t port);

    int Descriptor() const { return static_cast<int>(m_socket.NativeHandle()); }
    void Send(ByteView bytes) const;
    /// Reads until this many more whole packets have come. False when the peer has gone.
    bool ReceivePackets(size_t count = 1);

private:
    os::Socket m_socket;
    Bytes m_buffer = Bytes(65536);
    size_t m_begin = 0;
    size_t m_end = 0;
};

/// A thread that serves connections from this process, until they are closed.
class BareServer {
public:
    /// `serve` is called again and again with the server's ends, until it returns false.
    BareServer(size_t connections, std::function<bool(std::vector<Wire>&)> serve);
    ~BareServer();

    std::vector<Wire> clients;

private:
    std::thread m_thread;
};

}  // namespace trv::bench
