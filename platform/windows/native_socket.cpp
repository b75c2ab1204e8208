/*
 * Starts and ends WinSock, prepares sockets, and waits for them with select. Timeouts are in
 * milliseconds, and kForever waits without an end. Readiness for reading comes back as a bit mask
 * in the order of the caller's list.
 */
#include "platform/windows/native_socket.h"

#include "platform/clock.h"
#include "platform/socket.h"

namespace trv::os {
namespace {

int Select(fd_set* readable, fd_set* writable, fd_set* failed, uint32_t timeoutMs) {
    // Split into seconds and microseconds: 1500 ms gives 1 and 500000.
    timeval timeout{static_cast<long>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000 * 1000)};
    return select(0, readable, writable, failed, timeoutMs == kForever ? nullptr : &timeout);
}

}  // namespace

SocketLibrary::SocketLibrary() {
    WSADATA data;
    m_error = WSAStartup(MAKEWORD(2, 2), &data);
    m_started = m_error == 0;
}

SocketLibrary::~SocketLibrary() {
    if (m_started)
        WSACleanup();
}

bool Socket::CloseNative(intptr_t handle) {
    return closesocket(handle) == 0;
}

bool WouldBlock() {
    return WSAGetLastError() == WSAEWOULDBLOCK;
}

void MakePrivateAndNonBlocking(NativeSocket socket) {
    SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
    u_long on = 1;
    ioctlsocket(socket, FIONBIO, &on);
}

// Windows allows it as it is; SO_REUSEADDR would let two programs share the port.
void AllowQuickRestart(NativeSocket) {}

bool WaitWritable(NativeSocket socket, uint32_t timeoutMs) {
    fd_set writable{1, {socket}};
    // WinSock reports a failed connection in this set and not as writable. The wait ends for
    // either, so the caller still has to ask how the connection went.
    fd_set failed = writable;
    return Select(nullptr, &writable, &failed, timeoutMs) > 0;
}

std::optional<uint32_t> WaitReadable(std::span<const Socket* const> sockets, uint32_t timeoutMs) {
    // The result has one bit for each socket, 32 in all.
    if (sockets.size() > 32)
        return std::nullopt;
    fd_set set{};
    for (const Socket* socket : sockets) {
        if (*socket)
            set.fd_array[set.fd_count++] = socket->NativeHandle();
    }
    if (Select(&set, nullptr, nullptr, timeoutMs) < 0)
        return std::nullopt;

    uint32_t readable = 0;
    // Closed sockets were left out of the set but keep their place: with the first and third of
    // three readable, the mask is 1 + 4 = 5. After a timeout select has emptied the set, so the
    // mask is 0.
    for (size_t i = 0; i < sockets.size(); ++i)
        readable |= uint32_t{*sockets[i] && FD_ISSET(sockets[i]->NativeHandle(), &set)} << i;
    return readable;
}

}  // namespace trv::os
