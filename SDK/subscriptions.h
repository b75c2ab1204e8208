#pragma once

#include <trelvane/events.h>

#include <memory>

namespace trv {

using namespace trelvane;

bool IsSubscribed(MBN_EVENT_TYPE type);

struct Subscription;

/// The use of a subscription by this thread. Unsubscribe() waits for it to end.
class SubscriptionUse {
public:
    /// Takes the subscriber of `type`, or else that of `fallback`.
    SubscriptionUse(MBN_EVENT_TYPE type, MBN_EVENT_TYPE fallback);
    explicit SubscriptionUse(MBN_EVENT_TYPE type) : SubscriptionUse(type, type) {}
    SubscriptionUse(const SubscriptionUse&) = delete;
    SubscriptionUse& operator=(const SubscriptionUse&) = delete;
    ~SubscriptionUse();

    explicit operator bool() const { return m_subscription != nullptr; }
    /// To be asked just before a call. A no is logged under the name of `function`.
    bool StillSubscribed(const char* function) const;

protected:
    IMbnEvents* Get() const;

private:
    std::shared_ptr<Subscription> m_subscription;
};

template <class Events>
struct Subscriber : SubscriptionUse {
    using SubscriptionUse::SubscriptionUse;
    Events& operator*() const { return *static_cast<Events*>(Get()); }
    Events* operator->() const { return &**this; }
};

void LogUnregistered(const char* function);

}  // namespace trv
