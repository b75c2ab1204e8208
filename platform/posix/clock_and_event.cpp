// The clock and the events share a file because moving the one wakes those who wait on the other.

#include <time.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/event.h"
#include "platform/posix/stand_in.h"

namespace trv::os {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

std::atomic<int64_t> g_advancedMs{0};

milliseconds Advanced() {
    return milliseconds{g_advancedMs.load(std::memory_order_relaxed)};
}

milliseconds SinceEpoch() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<milliseconds>(now) + Advanced();
}

/// One waiting thread. A poke only means "look again".
class Waiter {
public:
    void Poke() {
        {
            const std::lock_guard lock{m_mutex};
            m_poked = true;
        }
        m_wake.notify_one();
    }

    void AwaitPoke(std::optional<steady_clock::time_point> until) {
        std::unique_lock lock{m_mutex};
        if (until)
            m_wake.wait_until(lock, *until, [this] { return m_poked; });
        else
            m_wake.wait(lock, [this] { return m_poked; });
        m_poked = false;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_poked = false;
};

// A poke is made after the list's lock is released, so that the woken thread does not run straight into it;
// shared ownership keeps the waiter alive until then.
using Waiters = std::vector<std::shared_ptr<Waiter>>;

struct WaitList {
    std::mutex mutex;
    Waiters waiters;

    void Add(const std::shared_ptr<Waiter>& waiter) {
        const std::lock_guard lock{mutex};
        waiters.push_back(waiter);
    }
    void Remove(const std::shared_ptr<Waiter>& waiter) {
        const std::lock_guard lock{mutex};
        std::erase(waiters, waiter);
    }
    void UnlockAndPoke(std::unique_lock<std::mutex> lock) const {
        const Waiters woken = waiters;
        lock.unlock();
        for (const auto& waiter : woken)
            waiter->Poke();
    }
};

// Never destroyed: threads may still wait while the process ends.
WaitList& TimedWaits() {
    alignas(WaitList) static char storage[sizeof(WaitList)];
    static WaitList* const list = new (storage) WaitList;
    return *list;
}

}  // namespace

struct Event::Native : WaitList {
    Kind kind = AutoReset;
    bool isSet = false;

    bool Take() {
        const std::lock_guard lock{mutex};
        return kind == ManualReset ? isSet : std::exchange(isSet, false);
    }
};

Event::Event(Kind kind, const char*) : m_native(std::make_unique<Native>()) {
    m_native->kind = kind;
}

Event::~Event() = default;

void Event::Set() {
    std::unique_lock lock{m_native->mutex};
    m_native->isSet = true;
    m_native->UnlockAndPoke(std::move(lock));
}

void Event::Reset() {
    const std::lock_guard lock{m_native->mutex};
    m_native->isSet = false;
}

std::optional<size_t> WaitAny(std::initializer_list<Event*> events, uint32_t timeoutMs) {
    const auto takeFirst = [events]() -> std::optional<size_t> {
        for (size_t i = 0; i < events.size(); ++i) {
            if (events.begin()[i]->GetNative().Take())
                return i;
        }
        return std::nullopt;
    };
    std::optional<size_t> taken = takeFirst();
    if (taken || timeoutMs == 0)
        return taken;

    const bool timed = timeoutMs != kForever;
    const auto deadline = steady_clock::now() + Advanced() + milliseconds{timeoutMs};
    const auto waiter = std::make_shared<Waiter>();
    for (Event* event : events)
        event->GetNative().Add(waiter);
    if (timed)
        TimedWaits().Add(waiter);

    while (!(taken = takeFirst())) {
        const auto realDeadline = deadline - Advanced();
        if (timed && steady_clock::now() >= realDeadline)
            break;
        waiter->AwaitPoke(timed ? std::optional{realDeadline} : std::nullopt);
    }

    if (timed)
        TimedWaits().Remove(waiter);
    for (Event* event : events)
        event->GetNative().Remove(waiter);
    return taken;
}

void AdvanceClock(uint32_t ms) {
    std::unique_lock lock{TimedWaits().mutex};
    g_advancedMs += ms;
    TimedWaits().UnlockAndPoke(std::move(lock));
}

void Sleep(uint32_t ms) {
    WaitAny({}, ms);
}

uint32_t TickCount() {
    const auto now = steady_clock::now().time_since_epoch() + Advanced();
    return static_cast<uint32_t>(std::chrono::duration_cast<milliseconds>(now).count());
}

int64_t UnixTime() {
    return SinceEpoch().count() / 1000;
}

LocalTime Now() {
    const int64_t ms = SinceEpoch().count();
    const time_t seconds = ms / 1000;
    tm t{};
    localtime_r(&seconds, &t);
    return {t.tm_year + 1900,
            t.tm_mon + 1,
            t.tm_mday,
            t.tm_hour,
            t.tm_min,
            t.tm_sec,
            static_cast<int>(ms % 1000),
            static_cast<int>(t.tm_gmtoff / 60)};
}

}  // namespace trv::os
