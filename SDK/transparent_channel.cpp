#include <mutex>

#include "SDK/immortal.h"
#include "SDK/method.h"

namespace trv {
namespace {

constexpr Audience kAudience{MBN_EVENT_TYPE_TRANSPARENT_CHANNEL_EVENTS};
constexpr size_t kPieceSize = 2048;

/// The service keeps one buffer for each connection, and every piece is appended to it.
class ServiceBuffer {
public:
    /// To be held from the first piece to Free().
    std::mutex mutex;

    ErrorCode Upload(ByteView data) {
        // A piece or a Free() that got no answer may have left bytes behind. Only a piece tells the id.
        if (m_mayHoldBytes) {
            m_id = kOwnBuffer;
            if (const ErrorCode error = Append(data.first(1)))
                return error;
            if (const ErrorCode error = Free())
                return error;
        }
        for (size_t at = 0; at < data.size(); at += kPieceSize) {
            if (const ErrorCode error = Append(data.subspan(at, std::min(kPieceSize, data.size() - at))))
                return error;
        }
        return TRV_NO_ERRORS;
    }

    uint32_t Id() const { return m_id; }

    ErrorCode Free() {
        if (m_id == kOwnBuffer)
            return TRV_NO_ERRORS;
        const ErrorCode error =
            CommandHandler::SendSyncRequest(TRV_CMD_FREE_BUFFER, Words(std::exchange(m_id, kOwnBuffer)))
                .Error();
        m_mayHoldBytes = error != TRV_NO_ERRORS;
        return error;
    }

private:
    static constexpr uint32_t kOwnBuffer = 0xFFFFFFFF;

    ErrorCode Append(ByteView piece) {
        PayloadWriter out;
        out.U32(m_id).U32(static_cast<uint32_t>(piece.size())).Raw(piece).U32(0);
        m_mayHoldBytes = true;
        Answer in = CommandHandler::SendSyncRequest(TRV_CMD_TRANSFER_BUFFER, out.Take());
        const uint32_t id = in.U32();
        if (in.Error() || !in.Ok())
            return in.Error() ? in.Error() : TRV_INTERNAL_ERROR;
        m_id = id;
        return TRV_NO_ERRORS;
    }

    uint32_t m_id = kOwnBuffer;
    bool m_mayHoldBytes = false;
};

void OnTransparentChannelSendComplete_Cb(Answer& answer) {
    constexpr const char* kFunction = "imbn_transparentchannel::OnTransparentChannelSendComplete_Cb";
    const MbnResult status = answer.Result();
    kAudience.Deliver<IMbnTransparentChannelEvents>(kFunction, [&](const auto& subscriber) {
        CheckCallback(kFunction, subscriber->OnTransparentChannelSendComplete(answer.RequestId(), status));
    });
}

/// `send` makes the request that passes the block on to the module.
template <class Send>
MbnResult SendBlock(const uint8_t* bytes, int32_t length, Send send) {
    constexpr const char* kFunction = "imbn_transparentchannel::CheckErrorCode";
    if (length < 0 || (!bytes && length > 0))
        return E_INVALIDARG;
    const ByteView data{bytes, static_cast<size_t>(length)};
    return Guarded([&] {
        if (data.size() <= kPieceSize) {
            return CheckErrorCode(
                kFunction, "TRV_CMD_TRANSPARENT_CHANNEL_SEND",
                send(TRV_CMD_TRANSPARENT_CHANNEL_SEND, PayloadWriter{}.I32(length).Raw(data).Take()));
        }
        ServiceBuffer& buffer = Immortal<ServiceBuffer>();
        const std::lock_guard lock{buffer.mutex};
        if (const ErrorCode error = buffer.Upload(data)) {
            buffer.Free();
            return CheckErrorCode(kFunction, "TRV_CMD_TRANSFER_BUFFER", error);
        }
        // The service works in order, so the buffer is freed after the send even when that is not awaited.
        const ErrorCode error = send(TRV_CMD_TRANSPARENT_CHANNEL_SEND_BUFFER, Words(buffer.Id()));
        buffer.Free();
        return CheckErrorCode(kFunction, "TRV_CMD_TRANSPARENT_CHANNEL_SEND_BUFFER", error);
    });
}

class TransparentChannel final : public Object<IMbnTransparentChannel> {
public:
    MbnResult TransparentChannelSend(const uint8_t* data, int32_t length, uint32_t*) override {
        return SendBlock(data, length, [](RequestId id, Bytes payload) {
            return CommandHandler::SendSyncRequest(id, std::move(payload)).Error();
        });
    }

    MbnResult TransparentChannelSendAsync(const uint8_t* data, int32_t length, uint32_t* requestId) override {
        return SendBlock(data, length, [&](RequestId id, Bytes payload) {
            return CommandHandler::SendAsyncRequest(id, std::move(payload), requestId, *this,
                                                    OnTransparentChannelSendComplete_Cb);
        });
    }
};

}  // namespace
}  // namespace trv

namespace trelvane {

IMbnTransparentChannel* IMbnTransparentChannelGetNew() {
    return trv::New<trv::TransparentChannel>();
}

}  // namespace trelvane
