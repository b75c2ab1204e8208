#include "Service/core/client_buffers.h"

#include <map>
#include <mutex>

namespace trv {
namespace {

std::mutex g_mutex;
std::map<uint32_t, std::optional<Bytes>> g_buffers;
/// Of all buffers together, which the limit holds for too: each client may connect.
size_t g_total = 0;

void Release(std::optional<Bytes>& buffer) {
    if (buffer)
        g_total -= buffer->size();
    buffer.reset();
}

}  // namespace

void AdmitClientBufferOwner(uint32_t clientId) {
    const std::lock_guard lock{g_mutex};
    g_buffers.emplace(clientId, std::nullopt);
}

void DismissClientBufferOwner(uint32_t clientId) {
    const std::lock_guard lock{g_mutex};
    if (const auto owner = g_buffers.find(clientId); owner != g_buffers.end()) {
        Release(owner->second);
        g_buffers.erase(owner);
    }
}

bool AppendClientBuffer(uint32_t clientId, ByteView bytes) {
    const std::lock_guard lock{g_mutex};
    const auto owner = g_buffers.find(clientId);
    if (owner == g_buffers.end())
        return false;
    Bytes& buffer = owner->second ? *owner->second : owner->second.emplace();
    if (bytes.size() > kMaxClientBuffer - g_total)
        return false;
    try {
        buffer.insert(buffer.end(), bytes.begin(), bytes.end());
    } catch (const std::bad_alloc&) {
        return false;
    }
    g_total += bytes.size();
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
    if (owner == g_buffers.end() || !owner->second)
        return false;
    Release(owner->second);
    return true;
}

}  // namespace trv
