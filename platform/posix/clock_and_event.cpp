// The clock and the events share a file because moving the one wakes those who wait on the other.

#include <time.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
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

/// One waiting thread. An event that releases it does so at once, under the event's lock, as a Windows event
/// does: a Reset that follows straight after cannot take the release back. A poke only means "look again".
class Waiter {
public:
    static constexpr size_t kGaveUp = SIZE_MAX;

    /// False when something else released it first: then this leaves it as it was.
    bool Release(size_t index) {
        const std::lock_guard lock{m_mutex};
        if (m_released)
            return false;
        m_released = index;
        m_poked = true;
        return true;
    }
    std::optional<size_t> Released() {
        const std::lock_guard lock{m_mutex};
        return m_released;
    }

    void Poke() {
        {
            const std::lock_guard lock{m_mutex};
            m_poked = true;
        }
        m_wake.notify_one();
    }
    void Wake() { m_wake.notify_one(); }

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
    std::optional<size_t> m_released;
};

// A waiter is woken after the list's lock is released, so that it does not run straight into it; shared
// ownership keeps it alive until then.
using Waiters = std::vector<std::shared_ptr<Waiter>>;

/// The waits whose time-out the clock may bring forward.
struct TimedWaitList {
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
TimedWaitList& TimedWaits() {
    alignas(TimedWaitList) static char storage[sizeof(TimedWaitList)];
    static TimedWaitList* const list = new (storage) TimedWaitList;
    return *list;
}

}  // namespace

struct Event::Native {
    struct Waiting {
        std::shared_ptr<Waiter> waiter;
        size_t index;  ///< Of this event among those that the waiter waits for.
    };

    std::mutex mutex;
    std::vector<Waiting> waiting;  ///< In the order in which they came.
    Kind kind = AutoReset;
    bool isSet = false;

    /// Takes the event when it is set, for a thread that does not wait on it yet.
    bool Take() {
        const std::lock_guard lock{mutex};
        return kind == ManualReset ? isSet : std::exchange(isSet, false);
    }

    /// From now on a Set releases the waiter; when the event is set already, it does so here.
    void Add(const std::shared_ptr<Waiter>& waiter, size_t index) {
        const std::lock_guard lock{mutex};
        waiting.push_back({waiter, index});
        if (isSet && waiter->Release(index) && kind == AutoReset)
            isSet = false;
    }
    void Remove(const std::shared_ptr<Waiter>& waiter) {
        const std::lock_guard lock{mutex};
        std::erase_if(waiting, [&](const Waiting& each) { return each.waiter == waiter; });
    }

    void Set() {
        std::unique_lock lock{mutex};
        Waiters released;
        for (const Waiting& each : waiting) {
            if (each.waiter->Release(each.index)) {
                released.push_back(each.waiter);
                // An auto-reset event releases one waiter, and is then clear again.
                if (kind == AutoReset)
                    break;
            }
        }
        isSet = kind == ManualReset || released.empty();
        lock.unlock();
        for (const auto& waiter : released)
            waiter->Wake();
    }
};

Event::Event(Kind kind, const char*) : m_native(std::make_unique<Native>()) {
    m_native->kind = kind;
}

Event::~Event() = default;

void Event::Set() {
    m_native->Set();
}

void Event::Reset() {
    const std::lock_guard lock{m_native->mutex};
    m_native->isSet = false;
}

std::optional<size_t> WaitAny(std::initializer_list<Event*> events, uint32_t timeoutMs) {
    for (size_t i = 0; i < events.size(); ++i) {
        if (events.begin()[i]->GetNative().Take())
            return i;
    }
    if (timeoutMs == 0)
        return std::nullopt;

    const bool timed = timeoutMs != kForever;
    const auto deadline = steady_clock::now() + Advanced() + milliseconds{timeoutMs};
    const auto waiter = std::make_shared<Waiter>();
    if (timed)
        TimedWaits().Add(waiter);
    for (size_t i = 0; i < events.size() && !waiter->Released(); ++i)
        events.begin()[i]->GetNative().Add(waiter, i);

    std::optional<size_t> released;
    while (!(released = waiter->Released())) {
        const auto realDeadline = deadline - Advanced();
        // Giving up fails when an event has released the waiter in the meantime: that release counts.
        if (timed && steady_clock::now() >= realDeadline && waiter->Release(Waiter::kGaveUp))
            break;
        waiter->AwaitPoke(timed ? std::optional{realDeadline} : std::nullopt);
    }

    for (Event* event : events)
        event->GetNative().Remove(waiter);
    if (timed)
        TimedWaits().Remove(waiter);
    return released == Waiter::kGaveUp ? std::nullopt : released;
}

size_t ThreadsWaitingOn(Event& event) {
    const std::lock_guard lock{event.GetNative().mutex};
    return event.GetNative().waiting.size();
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
