#pragma once

// The subscribers to the client library's events. What they do not override is left to their bases, which
// release the object of an event and leave that of a completion to its owner.

#include "Applications/bandcalm/channel_state.h"

namespace trv {

class myIMbnRegistrationEvents final : public trelvane::IMbnRegistrationEvents {
public:
    explicit myIMbnRegistrationEvents(ChannelState& state) : m_state(state) {}

    trelvane::MbnResult OnPacketServiceStateChange(trelvane::IMbnRegistration* registration) override;
    trelvane::MbnResult OnGetCurrentBandChange(trelvane::IMbnRegistration* registration, uint32_t bandClass,
                                               uint32_t centerFrequency) override;

private:
    ChannelState& m_state;
};

class myIMbnRadioEvents final : public trelvane::IMbnRadioEvents {
public:
    trelvane::MbnResult OnRadioStateChange(trelvane::IMbnRadio* radio) override;
};

class myIMbnConnectionEvents final : public trelvane::IMbnConnectionEvents {
public:
    explicit myIMbnConnectionEvents(ChannelState& state) : m_state(state) {}

    trelvane::MbnResult OnConnectStateChange(trelvane::IMbnConnection* connection) override;

private:
    ChannelState& m_state;
};

class ClientEvents {
public:
    explicit ClientEvents(ChannelState& state) : m_registration(state), m_connection(state) {}

    /// For the rest of the process.
    void Subscribe(trelvane::IMbnEventManager& manager, bool withConnectionEvents);

private:
    myIMbnRegistrationEvents m_registration;
    myIMbnRadioEvents m_radio;
    myIMbnConnectionEvents m_connection;
};

}  // namespace trv
