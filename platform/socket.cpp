#include "platform/socket.h"

#include "native_socket.h"
#include "platform/clock.h"
#include "platform/process.h"

namespace trv::os {
namespace {

NativeSocket Native(const Socket& socket) {
    return static_cast<NativeSocket>(socket.NativeHandle());
}

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

/// An end as getsockname() or getpeername() names it.
template <class Name>
SocketEnd EndNamedBy(Name name, NativeSocket socket) {
    sockaddr_in address{};
    SocketLength size = sizeof address;
    if (name(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0 || address.sin_family != AF_INET)
        return {};
    return {.address = ntohl(address.sin_addr.s_addr), .port = ntohs(address.sin_port)};
}

}  // namespace

Socket::Socket(intptr_t handle) : m_handle(handle) {
    if (!m_handle)
        return;
    const int on = 1;
    setsockopt(Native(*this), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    MakePrivateAndNonBlocking(Native(*this));
}

Socket Socket::Create() {
    return Socket{static_cast<intptr_t>(socket(AF_INET, kStreamSocket, IPPROTO_TCP))};
}

Socket Socket::Connect(uint16_t port, uint32_t timeoutMs) {
    Socket result = Create();
    return result && result.ConnectTo(port, timeoutMs) ? std::move(result) : Socket{};
}

bool Socket::ConnectTo(uint16_t port, uint32_t timeoutMs) const {
    const sockaddr_in address = Loopback(port);
    if (connect(Native(*this), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return true;
    if (!WouldBlock() || !WaitWritable(Native(*this), timeoutMs))
        return false;

    int error = 0;
    SocketLength size = sizeof error;
    getsockopt(Native(*this), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
    // With no listener, TCP lets a socket that was given the very same port connect to itself.
    return error == 0 && LocalPort() != port;
}

bool Socket::Close() {
    const intptr_t handle = m_handle.Release();
    return handle != -1 && CloseNative(handle);
}

Socket Socket::Accept() const {
    return Socket{static_cast<intptr_t>(accept(Native(*this), nullptr, nullptr))};
}

bool Socket::Bind(uint16_t port) const {
    AllowQuickRestart(Native(*this));
    const sockaddr_in address = Loopback(port);
    return bind(Native(*this), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

bool Socket::Listen(int backlog) const {
    return listen(Native(*this), backlog) == 0;
}

uint16_t Socket::LocalPort() const {
    return LocalEnd().port;
}

uint16_t Socket::PeerPort() const {
    return PeerEnd().port;
}

SocketEnd Socket::LocalEnd() const {
    return EndNamedBy(getsockname, Native(*this));
}

SocketEnd Socket::PeerEnd() const {
    return EndNamedBy(getpeername, Native(*this));
}

bool Socket::SendAll(ByteView data, uint32_t timeoutMs) const {
    const uint32_t start = TickCount();
    while (!data.empty()) {
        const auto sent = send(Native(*this), AsText(data).data(), static_cast<int>(data.size()), kSendFlags);
        if (sent > 0) {
            data = data.subspan(sent);
            continue;
        }
        if (!WouldBlock())
            return false;
        const uint32_t spent = TickCount() - start;
        if (spent >= timeoutMs || !WaitWritable(Native(*this), timeoutMs - spent))
            return false;
    }
    return true;
}

std::optional<size_t> Socket::Receive(std::span<uint8_t> buffer, int* error) const {
    const auto count =
        recv(Native(*this), reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0);
    if (count > 0)
        return count;
    if (count < 0 && WouldBlock())
        return 0;
    if (error)
        *error = count < 0 ? LastError() : 0;
    return std::nullopt;
}

void Socket::Shutdown() const {
    shutdown(Native(*this), kShutdownBoth);
}

bool WaitReadable(const Socket& socket, uint32_t timeoutMs) {
    const Socket* const sockets[] = {&socket};
    return WaitReadable(sockets, timeoutMs).value_or(0) != 0;
}

}  // namespace trv::os
