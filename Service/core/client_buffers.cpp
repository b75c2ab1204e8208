#include "Service/core/client_buffers.h"

#include <map>
#include <mutex>
#include <utility>

namespace trv {
namespace {

std::mutex g_mutex;
std::map<uint32_t, std::optional<Bytes>> g_buffers;

}  // namespace

void AdmitClientBufferOwner(uint32_t clientId) {
    const std::lock_guard lock{g_mutex};
    g_buffers.emplace(clientId, std::nullopt);
}

void DismissClientBufferOwner(uint32_t clientId) {
    const std::lock_guard lock{g_mutex};
    g_buffers.erase(clientId);
}

bool AppendClientBuffer(uint32_t clientId, ByteView bytes) {
    const std::lock_guard lock{g_mutex};
    const auto owner = g_buffers.find(clientId);
    if (owner == g_buffers.end())
        return false;
    Bytes& buffer = owner->second ? *owner->second : owner->second.emplace();
    if (bytes.size() > kMaxClientBuffer - buffer.size())
        return false;
    try {
        buffer.insert(buffer.end(), bytes.begin(), bytes.end());
    } catch (const std::bad_alloc&) {
        // The buffers of all clients together can be more than a 32-bit process has room for.
        return false;
    }
    return true;
}

std::optional<Bytes> GetClientBuffer(uint32_t clientId) {
    const std::lock_guard lock{g_mutex};
    const auto owner = g_buffers.find(clientId);
    return owner == g_buffers.end() ? std::nullopt : owner->second;
}

bool FreeClientBuffer(uint32_t clientId) {
    const std::lock_guard lock{g_mutex};
    const auto owner = g_buffers.find(clientId);
    return owner != g_buffers.end() && std::exchange(owner->second, std::nullopt).has_value();
}

}  // namespace trv
