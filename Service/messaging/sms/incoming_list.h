#pragma once

#include <list>
#include <thread>

#include "Service/core/catalog.h"
#include "Service/messaging/sms/codec/incoming_message.h"

namespace trv {

/// Collects the parts of long messages, a slot for each message. Core thread only.
class CIncomingMessageList : public Monitor {
public:
    /// Called, on a thread of its own, for a slot that has had no new part for four minutes.
    using OnTimeout = std::function<void(CIncomingMessageList& list, uint32_t slot)>;
    explicit CIncomingMessageList(OnTimeout onTimeout) : m_onTimeout(std::move(onTimeout)) {}

    /// Returns the number of the part's slot. A number is never used again.
    uint32_t AddPdu(CPdu part);
    bool IsComplete(uint32_t slot) const { return Find(slot)->message.IsComplete(); }
    /// Whatever the slot holds. Nothing when it has been cleared.
    std::optional<CSmsMessage> JoinParts(uint32_t slot) const;
    /// Drops the parts, and ends the wait for the others.
    bool ClearSlot(uint32_t slot);

    void OnCoreStop() override { m_slots.clear(); }

private:
    class Timer {
    public:
        Timer(CIncomingMessageList& list, uint32_t slot);
        ~Timer();

    private:
        os::Event m_cancel;
        std::thread m_thread;
    };
    struct Slot {
        uint32_t number;
        CIncomingMessage message;
        std::unique_ptr<Timer> timer;
    };
    std::list<Slot>::const_iterator Find(uint32_t slot) const;
    void TimeoutThread(uint32_t slot, uint32_t startTick, os::Event& cancel);

    const OnTimeout m_onTimeout;
    std::list<Slot> m_slots;
    uint32_t m_nextSlot = 0;
};

}  // namespace trv
