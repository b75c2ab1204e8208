#include "Service/core/cmd_handler.h"

#include <algorithm>
#include <vector>

#include "debuglog/log.h"

namespace trv {
namespace {

constexpr int kLogComponent = log::kQueue;

/// Set aside in the SMS range, and never given a meaning.
constexpr uint32_t kReservedRequest = 410;

/// Where the requests of connections that have gone wait. Connection ids start at 1.
constexpr uint32_t kClosed = 0;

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
    const uint32_t client = command->ClientId();
    bool wasEmpty;
    {
        const Locked lock{*this};
        wasEmpty = m_queue.empty();
        m_queue.push_back(std::move(command));
        const Entry added = std::prev(m_queue.end());
        if (client != 0) {
            m_requests[client].push_back({added, m_ownBeforeLastRequest, m_lastOwn});
            m_ownBeforeLastRequest = m_lastOwn;
            m_places.push_back({added, true, 0});
        } else {
            m_ownWaiting.insert(++m_lastOwn);
            m_places.push_back({added, false, m_lastOwn});
        }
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
        m_queue.push_front(std::move(command));
        m_ownWaiting.insert(++m_lastOwn);
        m_places.push_front({m_queue.begin(), false, m_lastOwn});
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
    // Each request has a turn among the places, so a turn without a request cannot be; were it so, it would
    // be skipped.
    while (!m_places.empty() && m_places.front().isTurn && m_requests.empty())
        m_places.pop_front();
    if (m_queue.empty() || m_places.empty()) {
        LOG_TRACE("CMD Queue: Tried to get command from empty queue");
        return nullptr;
    }
    CmdPtr command = m_places.front().isTurn ? TakeRequest() : TakeOwn(m_places.begin());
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

void CCmdHandler::ClientClosed(uint32_t client) {
    std::vector<CmdPtr> dropped;
    {
        const Locked lock{*this};
        const auto gone = m_requests.find(client);
        if (client == kClosed || gone == m_requests.end())
            return;
        std::deque<Request>& closed = m_requests[kClosed];
        closed.insert(closed.end(), gone->second.begin(), gone->second.end());
        m_requests.erase(gone);
        // Their answers would go nowhere. A disconnect still has to reach the module, unless a later one will.
        while (closed.size() > kMaxWaitingPerClient) {
            auto victim = std::find_if(closed.begin(), closed.end(), [](const Request& request) {
                return (*request.command)->CmdId() != TRV_CMD_DISCONNECT;
            });
            if (victim == closed.end())
                victim = closed.begin();
            dropped.push_back(Remove(victim->command));
            closed.erase(victim);
            DropTurn();
        }
    }
    for (const CmdPtr& command : dropped) {
        LOG_INFO("CMD Queue: Dropped %s of client %d, which has gone", command->GetName(), command->ClientId());
        LOG_ALLOCATION("Delete %X", command.get());
    }
}

bool CCmdHandler::IsFull(uint32_t client) const {
    const auto waiting = m_requests.find(client);
    return waiting != m_requests.end() && waiting->second.size() >= kMaxWaitingPerClient;
}

CmdPtr CCmdHandler::TakeOwn(std::deque<Place>::iterator place) {
    const Entry command = place->command;
    m_ownWaiting.erase(place->number);
    m_places.erase(place);
    return Remove(command);
}

CmdPtr CCmdHandler::TakeRequest() {
    auto lane = m_requests.upper_bound(m_lastTurn);
    if (lane == m_requests.end())
        lane = m_requests.begin();
    const Request next = lane->second.front();
    m_places.pop_front();
    if (const auto own = m_ownWaiting.upper_bound(next.after); own != m_ownWaiting.end() && *own <= next.upTo) {
        // What the request was queued behind runs in this turn, and the request in its client's next. The
        // service's own commands that came before that run first, so that they keep their order. The place of
        // what ran goes to the clients instead.
        const uint64_t first = *m_ownWaiting.begin();
        const auto place = std::find_if(m_places.begin(), m_places.end(), [&](const Place& waiting) {
            return !waiting.isTurn && waiting.number == first;
        });
        m_ownWaiting.erase(m_ownWaiting.begin());
        if (place != m_places.end()) {
            const Entry command = place->command;
            *place = {command, true, 0};
            return Remove(command);
        }
    }
    m_lastTurn = lane->first;
    lane->second.pop_front();
    if (lane->second.empty())
        m_requests.erase(lane);
    return Remove(next.command);
}

CmdPtr CCmdHandler::Remove(Entry command) {
    CmdPtr taken = std::move(*command);
    m_queue.erase(command);
    return taken;
}

void CCmdHandler::DropTurn() {
    // The last one, so that the service's own commands keep their places.
    const auto turn =
        std::find_if(m_places.rbegin(), m_places.rend(), [](const Place& place) { return place.isTurn; });
    if (turn != m_places.rend())
        m_places.erase(std::next(turn).base());
}

bool CCmdHandler::FindCommand(const CmdKind& kind, const std::function<bool(const CCmd&)>& test) const {
    const Locked lock{*this};
    return std::any_of(m_queue.begin(), m_queue.end(), [&](const CmdPtr& command) {
        return &command->Kind() == &kind && (!test || test(*command));
    });
}

}  // namespace trv
