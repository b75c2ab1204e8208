#include "SDK/subscriptions.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <set>

#include "SDK/api_object.h"
#include "SDK/command_handler.h"
#include "SDK/immortal.h"
#include "debuglog/log.h"
#include "platform/process.h"

namespace trv {

struct Subscription {
    IMbnEvents* events;
    bool removed = false;
    std::multiset<uint32_t> usingThreads;
};

namespace {

struct Table {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<uint32_t, std::shared_ptr<Subscription>> byType;
    std::multiset<uint32_t> threadsInCallbacks;
    std::set<uint32_t> unsubscribingThreads;

    std::shared_ptr<Subscription> Find(uint32_t type) const {
        const auto entry = byType.find(type);
        return entry == byType.end() ? nullptr : entry->second;
    }
};

Table& TheTable() {
    return Immortal<Table>();
}

const char* EventTypeName(uint32_t type) {
    static constexpr std::pair<uint32_t, const char*> kNames[] = {
        {NAMED(MBN_EVENT_TYPE_INTERFACE_EVENTS)},
        {NAMED(MBN_EVENT_TYPE_PIN_EVENTS)},
        {NAMED(MBN_EVENT_TYPE_PIN_MANAGER_EVENTS)},
        {NAMED(MBN_EVENT_TYPE_CONNECTION_EVENTS)},
        {NAMED(MBN_EVENT_TYPE_RADIO_EVENTS)},
        {NAMED(MBN_EVENT_TYPE_REGISTRATION_EVENTS)},
        {NAMED(MBN_EVENT_TYPE_SIGNAL_EVENTS)},
        {NAMED(MBN_EVENT_TYPE_GPS_EVENTS)},
        {NAMED(MBN_EVENT_TYPE_PROFILE_MANAGER_EVENTS)},
        {NAMED(MBN_EVENT_TYPE_SMS_EVENTS)},
        {NAMED(MBN_EVENT_TYPE_MESSAGE_RELAY_EVENTS)},
        {NAMED(MBN_EVENT_TYPE_PROVISIONING)},
        {NAMED(MBN_EVENT_TYPE_SAT_UPDATED)},
        {NAMED(MBN_EVENT_TYPE_MODULE_STATE)},
        {NAMED(MBN_EVENT_TYPE_SUPL_SETTINGS_UPDATE)},
        {NAMED(MBN_EVENT_TYPE_MODULE_UPGRADE_EVENTS)},
        {NAMED(MBN_EVENT_TYPE_TRANSPARENT_CHANNEL_EVENTS)},
        {NAMED(MBN_EVENT_TYPE_REGISTRATION_EVENTS_EX_1)},
        {NAMED(MBN_EVENT_TYPE_SMS_EVENTS_EX_1)},
        {NAMED(MBN_EVENT_TYPE_ASSISTED_GPS_EVENTS)},
    };
    for (const auto& [value, name] : kNames) {
        if (value == type)
            return name;
    }
    return "UNKNOWN";
}

class EventManager final : public Object<IMbnEventManager> {
public:
    bool Subscribe(uint32_t type, IMbnEvents* events) override {
        LOG_AS("IMbnEventManager::Subscribe", log::kInfo, "%s", EventTypeName(type));
        const std::lock_guard lock{m_table.mutex};
        return events &&
               MBN_OK == Guarded([&] {
                   const bool stored =
                       m_table.byType.emplace(type, std::make_shared<Subscription>(Subscription{events}))
                           .second;
                   return stored ? MBN_OK : E_MBN_FAILURE;
               });
    }

    bool IsSubscribed(uint32_t type) override { return GetSubscription(type) != nullptr; }

    IMbnEvents* GetSubscription(uint32_t type) override {
        const std::lock_guard lock{m_table.mutex};
        const auto subscription = m_table.Find(type);
        return subscription ? subscription->events : nullptr;
    }

    IMbnEvents* Unsubscribe(uint32_t type) noexcept override {
        std::unique_lock lock{m_table.mutex};
        const auto subscription = m_table.Find(type);
        if (!subscription)
            return nullptr;
        m_table.byType.erase(type);
        subscription->removed = true;
        LOG_AS("IMbnEventManager::Unsubscribe", log::kInfo, "%s", EventTypeName(type));
        AwaitCallbacks(*subscription, lock);
        return subscription->events;
    }

    bool RequestAllEvents() override {
        return MBN_OK == Guarded([] {
                   return CommandHandler::SendRequestNoWait(TRV_CMD_GET_STATUS) ? E_MBN_FAILURE : MBN_OK;
               });
    }

private:
    /// A callback does not wait for one that is unsubscribing too, itself included: they could wait for each
    /// other for ever.
    void AwaitCallbacks(const Subscription& subscription, std::unique_lock<std::mutex>& lock) {
        const uint32_t self = os::ThreadId();
        const bool inCallback = m_table.threadsInCallbacks.contains(self);
        m_table.unsubscribingThreads.insert(self);
        m_table.changed.wait(lock, [&] {
            return std::ranges::all_of(subscription.usingThreads, [&](uint32_t thread) {
                return inCallback && m_table.unsubscribingThreads.contains(thread);
            });
        });
        m_table.unsubscribingThreads.erase(self);
    }

    Table& m_table = TheTable();
};

}  // namespace

bool IsSubscribed(MBN_EVENT_TYPE type) {
    const std::lock_guard lock{TheTable().mutex};
    return TheTable().byType.contains(type);
}

SubscriptionUse::SubscriptionUse(MBN_EVENT_TYPE type, MBN_EVENT_TYPE fallback) {
    Table& table = TheTable();
    const std::lock_guard lock{table.mutex};
    m_subscription = table.Find(table.byType.contains(type) ? type : fallback);
    if (m_subscription) {
        table.threadsInCallbacks.insert(os::ThreadId());
        m_subscription->usingThreads.insert(os::ThreadId());
    }
}

SubscriptionUse::~SubscriptionUse() {
    if (!m_subscription)
        return;
    Table& table = TheTable();
    const std::lock_guard lock{table.mutex};
    table.threadsInCallbacks.extract(os::ThreadId());
    m_subscription->usingThreads.extract(os::ThreadId());
    table.changed.notify_all();
}

bool SubscriptionUse::StillSubscribed(const char* function) const {
    const std::lock_guard lock{TheTable().mutex};
    if (m_subscription->removed)
        LogUnregistered(function);
    return !m_subscription->removed;
}

IMbnEvents* SubscriptionUse::Get() const {
    return m_subscription->events;
}

void LogUnregistered(const char* function) {
    LOG_AS(function, log::kInfo, "Event unregistered during processing");
}

}  // namespace trv

trelvane::IMbnEventManager* trelvane::IMbnEventManagerGetInstance() {
    return trv::Singleton<trv::EventManager, IMbnEventManager>();
}
