#pragma once

#include <deque>
#include <map>
#include <mutex>

#include "Service/core/catalog.h"

namespace trv {

/// The queue of commands that wait for the core thread. Any thread may use it.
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
    /// no client waits behind more than this many of another's.
    static constexpr size_t kMaxWaitingPerClient = 1000;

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
    /// Under the lock.
    bool IsFull(uint32_t client) const;
    void CountIn(const CCmd& command);
    void CountOut(const CCmd& command);

    os::Event& m_commandEvent;
    const Catalog& m_catalog;
    mutable std::mutex m_mutex;
    std::deque<CmdPtr> m_queue;
    /// The requests that each client has in the queue.
    std::map<uint32_t, size_t> m_waiting;
};

}  // namespace trv
