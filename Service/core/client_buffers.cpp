#include "Service/core/client_buffers.h"

#include <map>
#include <mutex>

namespace trv {
namespace {

struct Owner {
    std::optional<Bytes> buffer;
    size_t share;
};

std::mutex g_mutex;
std::map<uint32_t, Owner> g_buffers;
/// Of all buffers together, which the limit holds for too: each client may connect.
size_t g_total = 0;

void Release(std::optional<Bytes>& buffer) {
    if (buffer)
        g_total -= buffer->size();
    buffer.reset();
}

}  // namespace

void AdmitClientBufferOwner(uint32_t clientId, size_t share) {
    const std::lock_guard lock{g_mutex};
    g_buffers.emplace(clientId, Owner{std::nullopt, share});
}

void DismissClientBufferOwner(uint32_t clientId) {
    const std::lock_guard lock{g_mutex};
    if (const auto owner = g_buffers.find(clientId); owner != g_buffers.end()) {
        Release(owner->second.buffer);
        g_buffers.erase(owner);
    }
}

bool AppendClientBuffer(uint32_t clientId, ByteView bytes) {
    const std::lock_guard lock{g_mutex};
    const auto owner = g_buffers.find(clientId);
    if (owner == g_buffers.end())
        return false;
    Bytes& buffer = owner->second.buffer ? *owner->second.buffer : owner->second.buffer.emplace();
    if (bytes.size() > kMaxClientBuffer - g_total || bytes.size() > owner->second.share - buffer.size())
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
    return owner == g_buffers.end() ? std::nullopt : owner->second.buffer;
}

bool FreeClientBuffer(uint32_t clientId) {
    const std::lock_guard lock{g_mutex};
    const auto owner = g_buffers.find(clientId);
    if (owner == g_buffers.end() || !owner->second.buffer)
        return false;
    Release(owner->second.buffer);
    return true;
}

}  // namespace trv
