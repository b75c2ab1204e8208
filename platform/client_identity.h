#pragma once

// Files that a client of the service names are opened with the rights of the program that sent the request,
// found through the system's table of TCP connections, never with the service's own: the service may read
// files that the user at the other end may not. On Linux the opening thread takes on the user's ids and groups
// and sheds every capability. Links on the way are followed, since they lead only where the client's own rights
// do; the kernel's links to the service's own descriptors in /proc are not, nor is a path that names no folder
// to start from, which would start from the service's current one.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/socket.h"

namespace trv::os {

/// The two ends of a client's connection to the service on the loopback address, as the service's socket names
/// them. Addresses are IPv4 in host order. All four count: a program may bind any address of 127/8 and so take
/// the port of another program's end.
struct LoopbackConnection {
    uint32_t clientAddress = 0;  ///< The client's end.
    uint16_t clientPort = 0;
    uint32_t serviceAddress = 0;  ///< The service's end.
    uint16_t servicePort = 0;
    /// On Linux, the number by which the kernel's table names the service's socket, 0 elsewhere. A connection
    /// that was reset frees its ends, which another program may then take: only while the service's socket
    /// still stands do they name the program that sent the service's requests.
    uint64_t serviceSocket = 0;
};

/// The connection of a socket that the service's listener took.
LoopbackConnection ConnectionOf(const Socket& accepted);

enum class ClientFileStatus {
    Read,
    /// No program owns the client's end, or its rights could not be taken on.
    UnknownClient,
    /// The path, or a link on the way, leads to another machine.
    NotLocal,
    /// Missing, or not there for the client: a file that it cannot read counts as missing.
    NotFound,
    /// A device, a folder, a pipe or a socket: only a regular file on a disk is read.
    NotAFile,
    TooLarge,
};

struct ClientFile {
    ClientFileStatus status = ClientFileStatus::NotFound;
    std::string content;
};

/// Reads a regular file of at most `maxBytes` as the program at the client's end of the connection. Only the
/// calling thread takes on the client's rights, for the open (on Linux for the read too).
ClientFile ReadFileAsClient(const LoopbackConnection& connection, const std::string& path, size_t maxBytes);

}  // namespace trv::os
