#include "Service/core/cmd_handler.h"

#include <algorithm>

#include "debuglog/log.h"

namespace trv {
namespace {

constexpr int kLogComponent = log::kQueue;

/// Set aside in the SMS range, and never given a meaning.
constexpr uint32_t kReservedRequest = 410;

}  // namespace

class CCmdHandler::Locked {
public:
    explicit Locked(const CCmdHandler& queue) : m_owner(queue) { m_owner.Lock(); }
    Locked(const Locked&) = delete;
    ~Locked() { m_owner.Unlock(); }

private:
    const CCmdHandler& m_owner;
};

void CCmdHandler::Lock() const {
    LOG_TRACE("LOCK");
    m_mutex.lock();
}

void CCmdHandler::Unlock() const {
    m_mutex.unlock();
    LOG_TRACE("UNLOCK");
}

ErrorCode CCmdHandler::AddCommandToQueue(CmdPtr command) {
    if (!command)
        return TRV_INTERNAL_ERROR;
    const char* name = command->GetName();
    bool wasEmpty;
    {
        const Locked lock{*this};
        wasEmpty = m_queue.empty();
        CountIn(*command);
        m_queue.push_back(std::move(command));
    }
    LOG_INFO("CMD Queue: Added %s. %s", name, wasEmpty ? "Issuing event" : "");
    if (wasEmpty)
        m_commandEvent.Set();
    return TRV_NO_ERRORS;
}

ErrorCode CCmdHandler::AddPrioCommandToQueue(CmdPtr command) {
    if (!command)
        return TRV_INTERNAL_ERROR;
    const char* name = command->GetName();
    {
        const Locked lock{*this};
        CountIn(*command);
        m_queue.push_front(std::move(command));
    }
    LOG_INFO("CMD Queue: Added %s first in que. Issuing event", name);
    m_commandEvent.Set();
    return TRV_NO_ERRORS;
}

ErrorCode CCmdHandler::HandleApiCmd(const CommandPacket& request) {
    const auto entry = m_catalog.requests.find(request.CmdId);
    if (entry != m_catalog.requests.end()) {
        // Only this thread queues requests, so the count cannot grow before the command is added.
        if (const Locked lock{*this}; IsFull(request.ClientId))
            return TRV_INTERNAL_ERROR;
        return AddCommandToQueue(entry->second.MadeBy("CCmdHandler::HandleApiCmd", kLogComponent, request));
    }
    if (request.CmdId != kReservedRequest)
        LOG_WARNING("Command Id %d is not implemented", request.CmdId);
    return TRV_NOT_IMPLEMENTED;
}

CmdPtr CCmdHandler::GetNextCommand(bool forProcessing) {
    const Locked lock{*this};
    if (m_queue.empty()) {
        LOG_TRACE("CMD Queue: Tried to get command from empty queue");
        return nullptr;
    }
    CmdPtr command = std::move(m_queue.front());
    m_queue.pop_front();
    CountOut(*command);
    LOG_INFO("CMD Queue: Get %s for %s. %s", command->GetName(),
             forProcessing ? "processing" : "unprocessed termination",
             m_queue.empty() ? "Queue is now empty" : "More Cmds pending.");
    return command;
}

void CCmdHandler::CancelAllPendingCommands() {
    int count = 0;
    while (const CmdPtr command = GetNextCommand(false)) {
        LOG_ALLOCATION("Delete %X", command.get());
        ++count;
    }
    LOG_INFO(">> Cancel All Pending Commands (%d cmds in queue)", count);
}

bool CCmdHandler::IsFull(uint32_t client) const {
    const auto waiting = m_waiting.find(client);
    return waiting != m_waiting.end() && waiting->second >= kMaxWaitingPerClient;
}

void CCmdHandler::CountIn(const CCmd& command) {
    if (const uint32_t client = command.ClientId(); client != 0)
        ++m_waiting[client];
}

void CCmdHandler::CountOut(const CCmd& command) {
    const auto waiting = m_waiting.find(command.ClientId());
    if (waiting != m_waiting.end() && --waiting->second == 0)
        m_waiting.erase(waiting);
}

bool CCmdHandler::FindCommand(const CmdKind& kind, const std::function<bool(const CCmd&)>& test) const {
    const Locked lock{*this};
    return std::any_of(m_queue.begin(), m_queue.end(), [&](const CmdPtr& command) {
        return &command->Kind() == &kind && (!test || test(*command));
    });
}

}  // namespace trv
