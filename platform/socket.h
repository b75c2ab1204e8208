#pragma once

// TCP on the loopback address. Sockets never block and send without delay.

#include <optional>
#include <span>

#include "platform/bytes.h"
#include "platform/unique.h"

namespace trv::os {

/// Sockets work while one of these exists.
class SocketLibrary {
public:
    SocketLibrary();
    SocketLibrary(const SocketLibrary&) = delete;
    SocketLibrary& operator=(const SocketLibrary&) = delete;
    ~SocketLibrary();
    explicit operator bool() const { return m_started; }
    /// The system's reason when it did not start.
    int Error() const { return m_error; }

private:
    bool m_started;
    int m_error = 0;
};

/// One end of a connection: an IPv4 address, in host order, and a port.
struct SocketEnd {
    uint32_t address = 0;
    uint16_t port = 0;
};

class Socket {
public:
    Socket() = default;
    /// All three give an empty socket on failure.
    static Socket Create();
    static Socket Connect(uint16_t port, uint32_t timeoutMs);
    Socket Accept() const;
    /// For a socket from Create(). False when it made no connection in time.
    bool ConnectTo(uint16_t port, uint32_t timeoutMs) const;
    /// Closes it at once. False when the system reports a failure.
    bool Close();

    explicit operator bool() const { return static_cast<bool>(m_handle); }
    intptr_t NativeHandle() const { return m_handle.Get(); }

    /// Port 0 lets the system choose.
    bool Bind(uint16_t port) const;
    bool Listen(int backlog) const;
    uint16_t LocalPort() const;
    /// The port of the other end of a connection; 0 when there is none.
    uint16_t PeerPort() const;
    /// This end and the other one whole; zeros when there is none.
    SocketEnd LocalEnd() const;
    SocketEnd PeerEnd() const;

    /// False when the peer is gone or did not take everything in time; part of it may have been sent then.
    bool SendAll(ByteView data, uint32_t timeoutMs) const;
    /// The count of bytes received, 0 when none are waiting, nothing when the connection is down.
    /// `error` then gets the system's code, or 0 when the peer has closed it in good order.
    std::optional<size_t> Receive(std::span<uint8_t> buffer, int* error = nullptr) const;
    /// Ends the connection but keeps the handle, so it is safe while another thread waits on the socket.
    void Shutdown() const;

private:
    explicit Socket(intptr_t handle);
    static bool CloseNative(intptr_t handle);

    Unique<intptr_t, CloseNative, intptr_t{-1}> m_handle;
};

/// Bit n is set when sockets[n] has bytes, a connection to accept or an end to report; 0 after the time-out;
/// nothing on failure. At most 32 sockets; empty ones are passed over.
std::optional<uint32_t> WaitReadable(std::span<const Socket* const> sockets, uint32_t timeoutMs);
bool WaitReadable(const Socket& socket, uint32_t timeoutMs);

}  // namespace trv::os
