#include "platform/posix/native_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/socket.h"

namespace trv::os {

SocketLibrary::SocketLibrary() : m_started(true) {}
SocketLibrary::~SocketLibrary() = default;

bool Socket::CloseNative(intptr_t handle) {
    return close(static_cast<int>(handle)) == 0;
}

bool WouldBlock() {
    return errno == EAGAIN || errno == EINPROGRESS || errno == EINTR;
}

void MakePrivateAndNonBlocking(NativeSocket socket) {
    fcntl(socket, F_SETFD, FD_CLOEXEC);
    fcntl(socket, F_SETFL, O_NONBLOCK);
}

void AllowQuickRestart(NativeSocket socket) {
    const int on = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
}

bool WaitWritable(NativeSocket socket, uint32_t timeoutMs) {
    pollfd wait{socket, POLLOUT, 0};
    return poll(&wait, 1, static_cast<int>(timeoutMs)) != 0;
}

std::optional<uint32_t> WaitReadable(std::span<const Socket* const> sockets, uint32_t timeoutMs) {
    pollfd waits[32];
    if (sockets.size() > std::size(waits))
        return std::nullopt;
    for (size_t i = 0; i < sockets.size(); ++i)
        waits[i] = {static_cast<int>(sockets[i]->NativeHandle()), POLLIN, 0};
    if (poll(waits, sockets.size(), static_cast<int>(timeoutMs)) < 0 && errno != EINTR)
        return std::nullopt;

    uint32_t readable = 0;
    for (size_t i = 0; i < sockets.size(); ++i)
        readable |= uint32_t{waits[i].revents != 0} << i;
    return readable;
}

}  // namespace trv::os
