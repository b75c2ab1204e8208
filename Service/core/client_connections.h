#pragma once

// The ends of every client's connection, so that a request that names a file can be served with the rights of
// the program that sent it.

#include <optional>

#include "platform/client_identity.h"

namespace trv {

/// The API server brackets every connection with these.
void AdmitClientConnection(uint32_t clientId, const os::LoopbackConnection& ends);
void DismissClientConnection(uint32_t clientId);

/// Nothing once the client has gone.
std::optional<os::LoopbackConnection> FindClientConnection(uint32_t clientId);

/// Reads a file that the client named, as that client. A client that has gone is an unknown one.
os::ClientFile ReadClientFile(uint32_t clientId, const std::string& path, size_t maxBytes);

}  // namespace trv
