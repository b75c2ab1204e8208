#pragma once

// What socket.cpp needs of the system's sockets, where the two systems differ.

#include <winsock2.h>

#include <cstdint>

namespace trv::os {

using NativeSocket = SOCKET;
using SocketLength = int;

constexpr int kStreamSocket = SOCK_STREAM;
constexpr int kSendFlags = 0;
constexpr int kShutdownBoth = SD_BOTH;

bool WouldBlock();
void MakePrivateAndNonBlocking(NativeSocket socket);
void AllowQuickRestart(NativeSocket socket);
bool WaitWritable(NativeSocket socket, uint32_t timeoutMs);

}  // namespace trv::os
