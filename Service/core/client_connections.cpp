#include "Service/core/client_connections.h"

#include <map>
#include <mutex>

namespace trv {
namespace {

std::mutex g_mutex;
std::map<uint32_t, os::LoopbackConnection> g_connections;

}  // namespace

void AdmitClientConnection(uint32_t clientId, const os::LoopbackConnection& ends) {
    const std::lock_guard lock{g_mutex};
    g_connections[clientId] = ends;
}

void DismissClientConnection(uint32_t clientId) {
    const std::lock_guard lock{g_mutex};
    g_connections.erase(clientId);
}

std::optional<os::LoopbackConnection> FindClientConnection(uint32_t clientId) {
    const std::lock_guard lock{g_mutex};
    const auto connection = g_connections.find(clientId);
    return connection == g_connections.end() ? std::nullopt : std::optional{connection->second};
}

os::ClientFile ReadClientFile(uint32_t clientId, const std::string& path, size_t maxBytes) {
    if (const auto connection = FindClientConnection(clientId))
        return os::ReadFileAsClient(*connection, path, maxBytes);
    return {.status = os::ClientFileStatus::UnknownClient};
}

}  // namespace trv
