#pragma once

#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <set>

#include "Service/core/catalog.h"

namespace trv {

/// The queue of commands that wait for the core thread. Any thread may use it.
///
/// The service's own commands run in the order in which they were queued, a priority command first. The places
/// between them that requests fill go to the clients by turns, one connection after the other, each
/// connection's requests in the order in which they came: a client behind another's full share waits for one
/// request of each other client, not for the whole share.
class CCmdHandler {
public:
    CCmdHandler(os::Event& commandEvent, const Catalog& catalog)
        : m_commandEvent(commandEvent), m_catalog(catalog) {}

    /// How to make the internal commands: `queue.AddCommandToQueue(queue.Make().systemSetup())`.
    const Catalog& Make() const { return m_catalog; }

    /// Both refuse a null command with TRV_INTERNAL_ERROR.
    ErrorCode AddCommandToQueue(CmdPtr command);
    ErrorCode AddPrioCommandToQueue(CmdPtr command);

    /// Queues the command for a request. On an error the caller has to answer.
    ErrorCode HandleApiCmd(const CommandPacket& request);
    /// A client with this many requests waiting has each further one refused with TRV_INTERNAL_ERROR, so that
    /// no client holds more than its share of the queue.
    static constexpr size_t kMaxWaitingPerClient = 1000;
    /// The API server calls it when a connection has gone. Its waiting requests still run, but from then on
    /// they count with those of every other closed connection against one more share, which takes one turn.
    /// Beyond that share the oldest of them are dropped, a disconnect last.
    void ClientClosed(uint32_t client);

    CmdPtr GetNextCommand(bool forProcessing = true);
    /// Their clients get no answer.
    void CancelAllPendingCommands();

    /// Whether a waiting command of this kind passes `test`, which runs under the queue's lock.
    bool FindCommand(const CmdKind& kind, const std::function<bool(const CCmd&)>& test) const;
    bool IsInQueue(const CmdKind& kind) const { return FindCommand(kind, nullptr); }

private:
    void Lock() const;
    void Unlock() const;
    class Locked;
    using Entry = std::list<CmdPtr>::iterator;
    /// A place in the order: one of the service's own commands, or a turn for the clients' requests.
    struct Place {
        Entry command;
        bool isTurn;
        uint64_t number;
    };
    struct Request {
        Entry command;
        /// The service's own commands queued between the request before this one and this one. A request
        /// never runs before them: the service queues what a request needs right ahead of it.
        uint64_t after;
        uint64_t upTo;
    };

    /// Under the lock.
    bool IsFull(uint32_t client) const;
    CmdPtr TakeOwn(std::deque<Place>::iterator place);
    CmdPtr TakeRequest();
    CmdPtr Remove(Entry command);
    void DropTurn();

    os::Event& m_commandEvent;
    const Catalog& m_catalog;
    mutable std::mutex m_mutex;
    /// Every waiting command, in the order in which they came.
    std::list<CmdPtr> m_queue;
    std::deque<Place> m_places;
    /// The requests of each connected client that wait, and under kClosed those of the connections that have
    /// gone.
    std::map<uint32_t, std::deque<Request>> m_requests;
    /// The numbers of the service's own commands that wait. They are numbered as they come.
    std::set<uint64_t> m_ownWaiting;
    uint64_t m_lastOwn = 0;
    uint64_t m_ownBeforeLastRequest = 0;
    /// The client whose request was taken last.
    uint32_t m_lastTurn = 0;
};

}  // namespace trv
