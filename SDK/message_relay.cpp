#include "SDK/method.h"
#include "platform/text.h"

namespace trv {
namespace {

constexpr Audience kAudience{MBN_EVENT_TYPE_MESSAGE_RELAY_EVENTS,
                             "Missing callback subscription to IMbnMessageRelayEvents.\n",
                             "Corresponding event subscription not found. Callback not invoked.\n"};

struct RelayedMessage {
    uint32_t index;
    std::u16string address;
    std::string data;

    static RelayedMessage Read(PayloadReader& in) { return {in.U32(), FromAnsi(in.Text()), in.Text()}; }

    bool HasAddress(const char* function) const {
        if (address.empty())
            LOG_AS(function, log::kError, "SourceAddress out of range\n");
        return !address.empty();
    }
    uint32_t AddressLength() const { return static_cast<uint32_t>(address.size()); }
    uint32_t DataLength() const { return static_cast<uint32_t>(data.size()); }
};

/// A message as the client gives it.
struct OutgoingMessage {
    uint32_t addressLength;
    const MbnChar* address;
    uint32_t dataLength;
    const char* data;

    /// Nothing when a length does not go with its text.
    std::optional<Bytes> Serialize() const {
        const std::u16string text = Text16(address);
        if (text.size() != addressLength || (!data && dataLength > 0))
            return std::nullopt;
        return PayloadWriter{}.Text(ToAnsi(text)).Text({data, dataLength}).Take();
    }
};

class MessageRelay final : public Object<IMbnMessageRelay> {
public:
    MbnResult ShowAvailableMessages(uint32_t* requestId) override {
        return Guarded([&] {
            return Start("IMbnMessageRelay::ShowAvailableMessages",
                         {NAMED(TRV_CMD_MSG_RELAY_SHOW_AVAILABLE_MSGS)}, Bytes{}, requestId,
                         [this](Answer& in) { DeliverIndexes(in); });
        });
    }

    MbnResult ReadMessage(uint32_t index, uint32_t* requestId) override {
        return Guarded([&] {
            return Start("IMbnMessageRelay::ReadMessage", {NAMED(TRV_CMD_MSG_RELAY_READ_MSG)}, Words(index),
                         requestId, [this](Answer& in) { DeliverMessage(in); });
        });
    }

    MbnResult SendMessageW(uint32_t addressLength, const MbnChar* address, uint32_t dataLength,
                           const char* data, uint32_t* requestId) override {
        const OutgoingMessage message{addressLength, address, dataLength, data};
        return Guarded([&] {
            return Start("IMbnMessageRelay::SendMessageW", {NAMED(TRV_CMD_MSG_RELAY_SEND_MSG)},
                         message.Serialize(), requestId,
                         kAudience.Completion("imbn_message_relay::OnSendMessageComplete_Cb",
                                              &IMbnMessageRelayEvents::OnSendMessageComplete, this));
        });
    }

    MbnResult SendTestMessage(uint32_t addressLength, const MbnChar* address, uint32_t dataLength,
                              const char* data, uint32_t* requestId) override {
        const OutgoingMessage message{addressLength, address, dataLength, data};
        return Guarded([&] {
            return Start("IMbnMessageRelay::SendTestMessage", {NAMED(TRV_CMD_MSG_RELAY_SEND_TEST_MSG)},
                         message.Serialize(), requestId,
                         kAudience.Completion("imbn_message_relay::OnSendTestMessageComplete_Cb",
                                              &IMbnMessageRelayEvents::OnSendTestMessageComplete, this));
        });
    }

    MbnResult DeleteMessage(uint32_t index, uint32_t* requestId) override {
        return Guarded([&] {
            return Start("IMbnMessageRelay::DeleteMessage", {NAMED(TRV_CMD_MSG_RELAY_DELETE_MSG)}, Words(index),
                         requestId,
                         kAudience.Completion("imbn_message_relay::OnDeleteMessageComplete_Cb",
                                              &IMbnMessageRelayEvents::OnDeleteMessageComplete, this));
        });
    }

    MbnResult SyncReadMessage(uint32_t index, uint32_t* addressLength, MbnChar* address, uint32_t* dataLength,
                              char* data, uint32_t timeoutMs) override {
        const Method method{"IMbnMessageRelay::SyncReadMessage"};
        if (!addressLength || !address || !dataLength || !data)
            return E_INVALIDARG;
        const uint32_t addressCapacity = std::exchange(*addressLength, 0),
                       dataCapacity = std::exchange(*dataLength, 0);
        return Guarded([&] {
            Answer in = method.Ask(TRV_CMD_MSG_RELAY_READ_MSG, Words(index), timeoutMs);
            const auto message = RelayedMessage::Read(in);
            if (in.Result())
                return in.Result();
            if (!message.HasAddress(method.Name()))
                return E_MBN_FAILURE;

            *addressLength = message.AddressLength();
            *dataLength = message.DataLength();
            if (*addressLength >= addressCapacity || *dataLength >= dataCapacity)
                return ConvertTrvError2MbnError(TRV_NOT_ENOUGH_SPACE_FOR_RESPONSE_DATA);
            std::copy_n(message.address.c_str(), *addressLength + 1, address);
            std::copy_n(message.data.c_str(), *dataLength + 1, data);
            return MBN_OK;
        });
    }

    MbnResult SyncSendMessage(uint32_t addressLength, const MbnChar* address, uint32_t dataLength,
                              const char* data, uint32_t timeoutMs) override {
        const Method method{"IMbnMessageRelay::SyncSendMessage"};
        return Guarded([&] {
            const auto payload = OutgoingMessage{addressLength, address, dataLength, data}.Serialize();
            return payload ? method.Ask(TRV_CMD_MSG_RELAY_SEND_MSG, *payload, timeoutMs).Result()
                           : E_INVALIDARG;
        });
    }

private:
    MbnResult Start(const char* method, NamedRequest request, const std::optional<Bytes>& payload,
                    uint32_t* requestId, CompletionFunction completion) {
        if (!kAudience.IsPresent(method))
            return E_MBN_FAILURE;
        if (!payload)
            return E_INVALIDARG;
        return CheckErrorCode(
            "imbn_message_relay::CheckErrorCode", request.name,
            CommandHandler::SendAsyncRequest(request.id, *payload, requestId, *this, std::move(completion)));
    }

    void DeliverIndexes(Answer& in) {
        auto indexes = in.List([](PayloadReader& in) { return in.U32(); });
        const MbnResult status = in.Result();
        if (status)
            indexes.clear();
        kAudience.Deliver<IMbnMessageRelayEvents>(
            "imbn_message_relay::OnShowAvailableMessagesComplete_Cb", [&](const auto& subscriber) {
                subscriber->OnShowAvailableMessagesComplete(this, static_cast<uint32_t>(indexes.size()),
                                                            status ? nullptr : indexes.data(), in.RequestId(),
                                                            status);
            });
    }

    void DeliverMessage(Answer& in) {
        constexpr const char* kFunction = "imbn_message_relay::OnReadMessageComplete_Cb";
        constexpr uint32_t kNoIndex = 0xFFFFFFFF;
        auto message = RelayedMessage::Read(in);
        const MbnResult status = in.Result();
        if (status)
            message = {kNoIndex};
        else if (!message.HasAddress(kFunction))
            return;
        kAudience.Deliver<IMbnMessageRelayEvents>(kFunction, [&](const auto& subscriber) {
            subscriber->OnReadMessageComplete(this, message.index, message.AddressLength(),
                                              ApiString{message.address}.Get(), message.DataLength(),
                                              status ? nullptr : message.data.c_str(), in.RequestId(), status);
        });
    }
};

}  // namespace
}  // namespace trv

namespace trelvane {

IMbnMessageRelay* IMbnMessageRelayGetNew() {
    return trv::New<trv::MessageRelay>();
}

}  // namespace trelvane
