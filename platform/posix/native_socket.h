#pragma once

// What socket.cpp needs of the system's sockets, where the two systems differ.

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstdint>

namespace trv::os {

using NativeSocket = int;
using SocketLength = socklen_t;

constexpr int kStreamSocket = SOCK_STREAM | SOCK_CLOEXEC;
constexpr int kSendFlags = MSG_NOSIGNAL;
constexpr int kShutdownBoth = SHUT_RDWR;

bool WouldBlock();
void MakePrivateAndNonBlocking(NativeSocket socket);
void AllowQuickRestart(NativeSocket socket);
bool WaitWritable(NativeSocket socket, uint32_t timeoutMs);

}  // namespace trv::os
