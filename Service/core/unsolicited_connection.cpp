// Reports about the packet connection.

#include "Service/core/unsolicited.h"
#include "debuglog/log.h"

namespace trv {

CUnsolicited::Outcome CUnsolicited::OnConnectionState(std::string_view fields) {
    LOG_REPORT(kInfo, "Unsolicited *E2NAP = connection notification");
    NumberChain numbers{fields};
    const auto state = static_cast<ConnectionState>(numbers.Next());
    const int32_t cause = state == CONNECTION_DISCONNECTED && numbers.FollowedByComma() ? numbers.Next() : 0;

    m_state.StopSessionStatistics(state);
    if (state < CONNECTION_DISCONNECTED || state > CONNECTION_CONNECTING)
        return PassOn;
    m_state.UpdateConnectionState(state, cause);
    return Handled;
}

}  // namespace trv
