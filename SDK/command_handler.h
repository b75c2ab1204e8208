#pragma once

// Requests on their way to the service, and responses on their way back to whoever asked.

#include <functional>
#include <memory>
#include <optional>

#include "SDK/results.h"
#include "protocol/packet.h"

namespace trv {

class ApiObject;

/// A response, ready to be read. Read all fields, then ask Result().
class Answer : public PayloadReader {
public:
    explicit Answer(CommandPacket&& packet) : PayloadReader(packet.payload), m_packet(std::move(packet)) {}
    explicit Answer(ErrorCode error) : Answer(CommandPacket{.ErrorCode = error}) {}
    Answer(Answer&&) = default;

    ErrorCode Error() const { return m_packet.ErrorCode; }
    uint32_t RequestId() const { return m_packet.PacketId; }
    /// The mapped error, or E_MBN_FAILURE when a field that was read is not there.
    MbnResult Result();

    /// Reads a count and that many entries, but stops where the payload does.
    template <class ReadEntry>
    auto List(ReadEntry readEntry) {
        std::vector<decltype(readEntry(*this))> entries;
        for (uint32_t count = U32(); count > 0 && Ok(); --count)
            entries.push_back(readEntry(*this));
        return entries;
    }

private:
    CommandPacket m_packet;
    std::optional<MbnResult> m_mapped;  ///< Kept because mapping writes to the log.
};

/// Runs on the response's thread, with the object that made the request kept alive.
using CompletionFunction = std::function<void(Answer&)>;
/// Further requests that belong to an asynchronous one. They are made even when the object has been released,
/// and their result replaces the response's error.
using FollowUp = ErrorCode (*)(Answer&);

constexpr uint32_t kDefaultTimeoutMs = 30000;

struct CommandHandler {
    /// Without a time-out it takes the one of the request id.
    static Answer SendSyncRequest(RequestId id, Bytes payload = {}, std::optional<uint32_t> timeoutMs = {});
    static ErrorCode SendAsyncRequest(RequestId id, Bytes payload, uint32_t* requestId, ApiObject& user,
                                      CompletionFunction completion, FollowUp followUp = nullptr);
    /// The response is discarded.
    static ErrorCode SendRequestNoWait(RequestId id);
};

struct CoreResponseHandler {
    static void HandleResponse(CommandPacket packet);
};

}  // namespace trv
