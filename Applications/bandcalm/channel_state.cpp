#include "Applications/bandcalm/channel_state.h"

#include <utility>

#include "Applications/bandcalm/words.h"
#include "debuglog/log.h"

namespace trv {
namespace {

using namespace trelvane;

/// That of a WCDMA carrier.
constexpr uint32_t kBandwidthHz = 3840000;

constexpr Word kConnectionStates[] = {
    {MBN_CONNECTION_UNKNOWN, "Connection state not available."},
    {MBN_CONNECTION_CONNECTED, "Connection activated."},
    {MBN_CONNECTION_VERIFYING, "Connection acquiring IP address."},
    {MBN_CONNECTION_CONNECTING, "Connection activating."},
    {MBN_CONNECTION_DISCONNECTED, "Connection deactivated."},
    {5, "Connection deactivating."},
};

Band getFrequency(const ClientApi& client) {
    const auto registration = client.NewRegistration();
    if (!registration)
        return {};
    LOG_INFO("IMbnRegistrationGetNew found");
    uint32_t bandClass = 0;
    uint32_t centerFrequency = 0;
    if (registration->GetCurrentBand(&bandClass, &centerFrequency) != MBN_OK)
        return {};
    LOG_INFO("currentBandClass %d", bandClass);
    LOG_INFO("currentCenterFrequency %d", centerFrequency);
    return {centerFrequency, kBandwidthHz};
}

bool isConnected(const ClientApi& client) {
    const auto connection = client.NewConnection();
    if (!connection)
        return false;
    uint32_t state = MBN_CONNECTION_UNKNOWN;
    if (connection->GetConnectionState(&state) != MBN_OK) {
        LOG_INFO("ERROR.");
        return false;
    }
    LOG_INFO("%s", WordFor(kConnectionStates, state, "Error: Unexpected connection state!"));
    return state == MBN_CONNECTION_CONNECTED || state == MBN_CONNECTION_VERIFYING ||
           state == MBN_CONNECTION_CONNECTING;
}

}  // namespace

void ChannelState::getModuleState() {
    LOG_AS("getModuleState", log::kTrace, "Entering getModuleState()");
    const std::lock_guard lock{m_mutex};
    const Channel now{.band = getFrequency(m_client),
                      .connected = m_win7 ? m_win7->isConnected() : isConnected(m_client)};
    if (std::exchange(m_channel, now) != now && m_changed)
        m_changed->Set();
}

Channel ChannelState::Get() const {
    const std::lock_guard lock{m_mutex};
    return m_channel;
}

}  // namespace trv
