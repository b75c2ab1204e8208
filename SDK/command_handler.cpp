#include "SDK/command_handler.h"

#include <cstdio>
#include <map>

#include "SDK/api_object.h"
#include "SDK/immortal.h"
#include "SDK/trelvane_connection.h"
#include "debuglog/log.h"

namespace trv {
namespace {

struct Limits {
    RequestId id;
    uint32_t timeoutMs = kDefaultTimeoutMs;
    size_t capacity = kMaxResponsePayload;
};

constexpr Limits kLimits[] = {
    {TRV_CMD_GET_PIN_INFORMATION_EX, 20000},
    {TRV_CMD_GET_GPS_COM_PORT, 20000},
    {TRV_CMD_PHONEBOOK_READ, 301000},  // The service gives the SIM five minutes.
    {TRV_CMD_TRANSFER_BUFFER, 20000},
    {TRV_CMD_FREE_BUFFER, 20000},
    {TRV_CMD_TRANSPARENT_CHANNEL_SEND, 60000},
    {TRV_CMD_TRANSPARENT_CHANNEL_SEND_BUFFER, 60000},
    {TRV_CMD_MODULE_UPGRADE_GET_INFO, 20000},
    {TRV_CMD_MODULE_UPGRADE_VERIFY, 20000},
    {TRV_CMD_MODULE_UPGRADE_VERIFY_ACTIVATION, 20000},
    {TRV_CMD_MODULE_UPGRADE_VERIFY_NDFU_ACTIVATION, 20000},

    {.id = TRV_CMD_GET_MNC_LENGTH, .capacity = 4},
    {.id = TRV_CMD_GET_REGISTER_MODE, .capacity = 4},
    {.id = TRV_CMD_GET_RADIO_STATE, .capacity = 4},
    {.id = TRV_CMD_GET_W_DISABLE_STATE, .capacity = 4},
    {.id = TRV_CMD_GET_MANUAL_SELECTION_MODE_ALLOWED, .capacity = 4},
    {.id = TRV_CMD_GET_CHANNEL_INFO, .capacity = 8},
    {.id = TRV_CMD_GET_DISCONNECT_CAUSE, .capacity = 4},
    {.id = TRV_CMD_SMS_GET_CONFIG, .capacity = 200},
    {.id = TRV_CMD_CONFIG_GET_AUTORADIO, .capacity = 4},
    {.id = TRV_CMD_CONFIG_GET_AUTOCONNECT_STARTUP, .capacity = 4},
    {.id = TRV_CMD_CONFIG_GET_SLEEP_CFUN, .capacity = 4},
    {.id = TRV_CMD_CONFIG_GET_ALLOW_AUTOCONNECT_AFTER_SLEEP, .capacity = 4},
};

Limits LimitsOf(RequestId id) {
    for (const Limits& limits : kLimits) {
        if (limits.id == id)
            return limits;
    }
    return {id};
}

/// A request that waits for its response.
struct Command {
    enum Type { kAsync = 10, kSync = 20 };

    Command(Type type, uint32_t id) : type(type), id(id) {}
    bool IsOlderThan(uint32_t seconds) const {
        return static_cast<uint32_t>(os::UnixTime()) - created > seconds;
    }

    const Type type;
    const uint32_t id;
    const uint32_t created = static_cast<uint32_t>(os::UnixTime());
};

struct SyncCommand : Command {
    explicit SyncCommand(uint32_t id) : Command(kSync, id) {}

    CommandPacket response;
    os::Event answered{os::Event::ManualReset};
};

struct AsyncCommand : Command {
    explicit AsyncCommand(uint32_t id) : Command(kAsync, id) {}

    std::weak_ptr<ApiObject> user;
    CompletionFunction completion;
    FollowUp followUp = nullptr;
};

/// The pending commands by packet id. Whoever takes a command out is the one to finish it.
class CommandMap {
public:
    static CommandMap& GetInstance() { return Immortal<CommandMap>(); }

    bool Insert(uint32_t packetId, std::shared_ptr<Command> command) {
        const std::lock_guard lock{m_mutex};
        const bool inserted = m_commands.emplace(packetId, std::move(command)).second;
        DeleteOldCommands();
        return inserted;
    }

    std::shared_ptr<Command> Take(uint32_t packetId) {
        const std::lock_guard lock{m_mutex};
        auto node = m_commands.extract(packetId);
        return node ? std::move(node.mapped()) : nullptr;
    }

private:
    /// One for each that comes keeps the table from growing.
    void DeleteOldCommands() {
        constexpr uint32_t kMaxAgeSeconds = 600;
        for (const auto& [packetId, command] : m_commands) {
            if (command->type == Command::kAsync && command->IsOlderThan(kMaxAgeSeconds)) {
                LOG_WARNING(
                    "Command with packet ID %d and command ID %d timed out in the Command Map and was deleted",
                    packetId, command->id);
                m_commands.erase(uint32_t{packetId});
                return;
            }
        }
    }

    std::mutex m_mutex;
    std::map<uint32_t, std::shared_ptr<Command>> m_commands;
};

CommandPacket NewRequest(RequestId id, Bytes payload) {
    static std::atomic<uint32_t> nextPacketId{1};
    return {.CmdId = id, .PacketId = nextPacketId++, .payload = std::move(payload)};
}

bool SendPacket(const char* sender, const CommandPacket& request) {
    const bool sent = TrelvaneConnection::GetInstance().Send(request.Serialize());
    LOG_AS("CommandPacket::SendPacket", log::kInfo,
           "%s sent packet with CmdType %d, CmdId %d, PacketId %d, PayloadSize %d",
           sent ? "Successfully" : "Unsuccessfully", request.CmdType, request.CmdId, request.PacketId,
           request.payload.size());
    if (!sent)
        LOG_AS(sender, log::kError, "Packet could not be sent.");
    return sent;
}

/// An asynchronous request that was stored, or was to be, says once more that it could not be sent.
bool StoreAndSend(const char* sender, const CommandPacket& request, std::shared_ptr<Command> command) {
    if (request.payload.size() > kMaxResponsePayload) {
        LOG_AS(sender, log::kError, "Payload length sanity check failed.");
        return false;
    }
    const bool async = command->type == Command::kAsync;
    CommandMap& pending = CommandMap::GetInstance();
    if (!pending.Insert(request.PacketId, std::move(command))) {
        LOG_AS(sender, log::kError, "Failed to insert the command in the commandMap.");
    } else if (SendPacket(sender, request)) {
        return true;
    } else {
        pending.Take(request.PacketId);
    }
    if (async)
        LOG_AS(sender, log::kError, "Packet could not be sent.");
    return false;
}

void HandleAsyncResponse(const AsyncCommand& command, CommandPacket packet) {
    if (command.followUp) {
        Answer first{CommandPacket{packet}};
        packet = packet.Response(command.followUp(first));
    }
    if (const auto user = command.user.lock(); user && user->IsUsable()) {
        Answer answer{std::move(packet)};
        command.completion(answer);
        return;
    }
    std::printf("User object invalid CmdType:%u CmdId: %u\n", packet.CmdType, packet.CmdId);
    LOG_AS("CoreResponseHandler::HandleAsyncResponse", log::kCritical,
           "No callback to async. function call: user object not valid! CmdType: %d, CmdId: %d", packet.CmdType,
           packet.CmdId);
}

void HandleSyncResponse(SyncCommand& command, CommandPacket packet) {
    command.response = std::move(packet);
    command.answered.Set();
}

}  // namespace

MbnResult Answer::Result() {
    if (Error() == TRV_NO_ERRORS)
        return Ok() ? MBN_OK : E_MBN_FAILURE;
    if (!m_mapped)
        m_mapped = ConvertTrvError2MbnError(Error());
    return *m_mapped;
}

Answer CommandHandler::SendSyncRequest(RequestId id, Bytes payload, std::optional<uint32_t> timeoutMs) {
    const Limits limits = LimitsOf(id);
    const CommandPacket request = NewRequest(id, std::move(payload));
    const auto command = std::make_shared<SyncCommand>(id);
    if (!StoreAndSend("CommandHandler::SendSyncRequest", request, command))
        return Answer{TRV_NOT_ABLE_TO_SEND_PACKET};

    if (!command->answered.Wait(timeoutMs.value_or(limits.timeoutMs))) {
        if (CommandMap::GetInstance().Take(request.PacketId)) {
            LOG_ERROR("Sync request time out with CmdType %d, CmdId %d, PacketId %d", request.CmdType, id,
                      request.PacketId);
            return Answer{TRV_TIMEOUT};
        }
        // The response came in the last moment, and its thread has the command.
        command->answered.Wait();
    }
    LOG_INFO("Sync request successfully signaled (CmdType %d, CmdId %d, PacketId %d)", request.CmdType, id,
             request.PacketId);
    if (command->response.payload.size() > limits.capacity)
        return Answer{TRV_NOT_ENOUGH_SPACE_FOR_RESPONSE_DATA};
    return Answer{std::move(command->response)};
}

ErrorCode CommandHandler::SendAsyncRequest(RequestId id, Bytes payload, uint32_t* requestId, ApiObject& user,
                                           CompletionFunction completion, FollowUp followUp) {
    const CommandPacket request = NewRequest(id, std::move(payload));
    const auto command = std::make_shared<AsyncCommand>(id);
    command->user = user.weak_from_this();
    command->completion = std::move(completion);
    command->followUp = followUp;
    // Before the send, because the completion may run before this function returns.
    if (requestId)
        *requestId = request.PacketId;
    return StoreAndSend("CommandHandler::SendAsyncRequest", request, command) ? TRV_NO_ERRORS
                                                                              : TRV_NOT_ABLE_TO_SEND_PACKET;
}

ErrorCode CommandHandler::SendRequestNoWait(RequestId id) {
    return SendPacket("CommandHandler::SendSyncRequest", NewRequest(id, {})) ? TRV_NO_ERRORS
                                                                             : TRV_NOT_ABLE_TO_SEND_PACKET;
}

void CoreResponseHandler::HandleResponse(CommandPacket packet) {
    const auto command = CommandMap::GetInstance().Take(packet.PacketId);
    if (!command) {
        LOG_WARNING(
            "Received a message that was no longer stored in our database. It was discarded. "
            "PacketId: %d CmdType: %d, CmdId: %d",
            packet.PacketId, packet.CmdType, packet.CmdId);
        return;
    }
    LOG_INFO(
        "Received a message with PacketId: %d, PacketSize: %d, CmdType: %d, CmdId: %d, sync type: %d and "
        "error code: %d",
        packet.PacketId, kPacketHeaderSize + packet.payload.size(), packet.CmdType, packet.CmdId, command->type,
        packet.ErrorCode);
    if (command->type == Command::kSync)
        HandleSyncResponse(static_cast<SyncCommand&>(*command), std::move(packet));
    else
        HandleAsyncResponse(static_cast<AsyncCommand&>(*command), std::move(packet));
}

}  // namespace trv
