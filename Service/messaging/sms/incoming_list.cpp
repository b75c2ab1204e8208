#include "Service/messaging/sms/incoming_list.h"

#include <algorithm>

#include "debuglog/log.h"
#include "platform/process.h"

namespace trv {
namespace {

constexpr uint32_t kPartTimeoutMs = 240000;

}  // namespace

uint32_t CIncomingMessageList::AddPdu(CPdu part) {
    auto slot = std::ranges::find_if(m_slots, [&](const Slot& s) { return s.message.Accepts(part); });
    if (slot == m_slots.end())
        slot = m_slots.insert(slot, {m_nextSlot++, CIncomingMessage{std::move(part)}});
    else
        slot->message.Add(std::move(part));

    if (slot->timer) {
        slot->timer.reset();
        LOG_INFO("Killed Timeout thread for Message %d", slot->number);
    }
    if (!slot->message.IsComplete())
        slot->timer = std::make_unique<Timer>(*this, slot->number);
    return slot->number;
}

std::optional<CSmsMessage> CIncomingMessageList::JoinParts(uint32_t slot) const {
    const auto found = Find(slot);
    return found == m_slots.end() ? std::nullopt : std::optional{found->message.Join()};
}

bool CIncomingMessageList::ClearSlot(uint32_t slot) {
    if (const auto found = Find(slot); found != m_slots.end())
        m_slots.erase(found);
    return true;
}

std::list<CIncomingMessageList::Slot>::const_iterator CIncomingMessageList::Find(uint32_t slot) const {
    return std::ranges::find(m_slots, slot, &Slot::number);
}

CIncomingMessageList::Timer::Timer(CIncomingMessageList& list, uint32_t slot)
    : m_thread(&CIncomingMessageList::TimeoutThread, &list, slot, os::TickCount(), std::ref(m_cancel)) {}

CIncomingMessageList::Timer::~Timer() {
    m_cancel.Set();
    m_thread.join();
}

void CIncomingMessageList::TimeoutThread(uint32_t slot, uint32_t startTick, os::Event& cancel) {
    LOG_INFO("CreateThread id %d, for message %d", os::ThreadId(), slot);
    LOG_INFO("Timeout thread started for Message %d", slot);
    // It goes on until the slot is cleared: a suspend drops the commands that wait in the queue, and parts that
    // stayed behind would end up in the next message with their reference.
    uint32_t waitMs = kPartTimeoutMs - std::min(os::TickCount() - startTick, kPartTimeoutMs);
    for (; !cancel.Wait(waitMs); waitMs = kPartTimeoutMs)
        m_onTimeout(*this, slot);
}

}  // namespace trv
