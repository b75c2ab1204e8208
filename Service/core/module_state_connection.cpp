// The packet connection and its traffic.

#include <utility>

#include "Service/core/module_state.h"
#include "Service/core/net_totals.h"
#include "Service/core/settings.h"
#include "Service/link/adapter.h"
#include "debuglog/log.h"

namespace trv {

// The lock is held.
CModuleState::ConnectionChange CModuleState::StoreConnectionState(ConnectionState state, int32_t cause) {
    return {.causeChanged = std::exchange(m_live.disconnectCause, cause) != cause,
            .before = std::exchange(m_live.connectionState, state)};
}

void CModuleState::ActOnConnectionState(const ConnectionChange& change, ConnectionState state, int32_t cause) {
    if (change.causeChanged)
        LOG_AS("CModuleState::UpdateConnectionState", log::kInfo,
               "UpdateConnectionState, new disconnect cause: %d", cause);
    if (change.before != state) {
        Queue(Make().systemConnection(state, change.before));
        LOG_AS("CModuleState::UpdateConnectionState", log::kInfo, "UpdateConnectionState, new state: %d",
               state);
    }
}

void CModuleState::UpdateConnectionState(ConnectionState state, int32_t cause) {
    ActOnConnectionState(Decide([&] { return StoreConnectionState(state, cause); }), state, cause);
}

void CModuleState::TakeConnectionAnswer(ConnectionState answer, ConnectionState whenAsked) {
    const auto change = Decide([&]() -> std::optional<ConnectionChange> {
        if (m_live.connectionState != whenAsked)
            return std::nullopt;
        return StoreConnectionState(answer, 0);
    });
    if (!change)
        return;
    StopSessionStatistics(answer);
    ActOnConnectionState(*change, answer, 0);
}

void CModuleState::UpdateExtendedConnectionState(ConnectionState state, ErrorCode result,
                                                 const IpSettings& settings) {
    // Before the event, so that a client that asks at once gets this connection's figures.
    if (state == CONNECTION_DISCONNECTED || state == CONNECTION_CONNECTED)
        EndStatistics();
    if (state == CONNECTION_CONNECTED && result == TRV_NO_ERRORS)
        BeginStatistics();

    const bool taken = Decide([&] {
        // A follow-up that was under way when the module went must not bring its connection back.
        if (m_presentState == MODULE_STATE_ABSENT)
            return false;
        m_live.connectionState = m_live.announcedConnectionState = state;
        m_live.lastConnectionResult = result;
        m_live.ipAddress = settings.address;
        m_primaryDns = settings.primaryDns;
        m_secondaryDns = settings.secondaryDns;
        return true;
    });
    if (!taken)
        return;
    SendConnectionEvent();
    if (state != CONNECTION_CONNECTED)
        return;

    if (result != TRV_NO_ERRORS) {
        LOG_WARNING("AT*ENAP says connected, but we don't agree => DISCONNECT");
        Queue(Make().connect(false, false));
    }
    // Once only: were the restart no cure, the module would never come to rest.
    const bool linkLocal = result == kErrorLinkLocalAddress;
    if (Write(m_linkLocalRestartAllowed, !linkLocal) && linkLocal) {
        LOG_INFO("Since the PC tries to get a 169.254.x.x address, we restart the module.");
        Queue(Make().setGeneric(TRV_CMD_RESET_MODULE));
    }
}

int64_t CModuleState::BeginStatistics() {
    const std::lock_guard oneStep{m_statisticsMutex};
    if (GetModulePresentState() == MODULE_STATE_ABSENT)
        return -1;
    TP_IpStatControl(true, true);
    const Session session{.startTime = os::UnixTime(), .startTick = os::TickCount()};
    Write(m_session, session);
    return session.startTime;
}

bool CModuleState::EndStatistics() {
    const std::lock_guard oneStep{m_statisticsMutex};
    const auto ended = Decide([&]() -> std::optional<std::pair<int64_t, uint32_t>> {
        if (!m_session)
            return std::nullopt;
        const uint32_t duration = m_lastConnectionDuration = GetConnectionDuration();
        return std::pair{std::exchange(m_session, std::nullopt)->startTime, duration};
    });
    if (!ended)
        return false;
    const auto [startTime, duration] = *ended;

    TP_IpStatControl(false, false);
    WriteNetStatistics(startTime, duration);
    return true;
}

void CModuleState::WriteNetStatistics(int64_t startTime, uint32_t duration) {
    const NetStats traffic = TP_GetNetStats();
    LOG_INFO("Updating net stats, new tx: %I64d, rx: %I64d", traffic.txBytes, traffic.rxBytes);
    NetTotals totals = NetTotals::Load();
    totals.bytesSent += traffic.txBytes;
    totals.bytesReceived += traffic.rxBytes;
    totals.milliseconds += duration;
    totals.Store();
    CGlobalSettings::GetInstance().AppendNetStatistics({startTime, duration, traffic.txBytes, traffic.rxBytes});
}

void CModuleState::StopSessionStatistics(ConnectionState newState) {
    if (newState == CONNECTION_DISCONNECTED)
        EndStatistics();
}

int64_t CModuleState::ResetSessionStatistics() {
    return EndStatistics() ? BeginStatistics() : -1;
}

uint32_t CModuleState::GetConnectionDuration() const {
    const std::lock_guard lock{m_mutex};
    return m_session ? os::TickCount() - m_session->startTick : m_lastConnectionDuration;
}

ErrorCode CModuleState::GetNetStatistics(NetStats& traffic) const {
    traffic = TP_GetNetStats();
    return GetConnectionState() == CONNECTION_CONNECTED ? TRV_NO_ERRORS : TRV_NOT_CONNECTED;
}

ErrorCode CModuleState::HandleStatisticsRequest(const CommandPacket& request) const {
    const uint32_t duration = GetConnectionDuration();
    NetStats traffic;
    const ErrorCode result = GetNetStatistics(traffic);
    PayloadWriter out;
    out.U64(traffic.txBytes).U64(traffic.rxBytes).U64(duration).U64(traffic.txRate).U64(traffic.rxRate);
    return Send(request.Response(result, out.Take())) ? TRV_NO_ERRORS : TRV_INTERNAL_ERROR;
}

}  // namespace trv
