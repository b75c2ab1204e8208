// The packet connection and its traffic.

#include <utility>

#include "Service/core/module_state.h"
#include "Service/core/net_totals.h"
#include "Service/core/settings.h"
#include "Service/link/adapter.h"
#include "debuglog/log.h"

namespace trv {

void CModuleState::UpdateConnectionState(ConnectionState state, int32_t cause) {
    if (Write(m_live.disconnectCause, cause) != cause)
        LOG_INFO("UpdateConnectionState, new disconnect cause: %d", cause);
    if (const ConnectionState before = Write(m_live.connectionState, state); before != state) {
        Queue(Make().systemConnection(state, before));
        LOG_INFO("UpdateConnectionState, new state: %d", state);
    }
}

void CModuleState::TakeConnectionAnswer(ConnectionState answer, ConnectionState whenAsked) {
    if (GetConnectionState() != whenAsked)
        return;
    StopSessionStatistics(answer);
    UpdateConnectionState(answer, 0);
}

void CModuleState::UpdateExtendedConnectionState(ConnectionState state, ErrorCode result,
                                                 const IpSettings& settings) {
    // Before the event, so that a client that asks at once gets this connection's figures.
    if (state == CONNECTION_DISCONNECTED || state == CONNECTION_CONNECTED)
        EndStatistics();
    if (state == CONNECTION_CONNECTED && result == TRV_NO_ERRORS)
        BeginStatistics();

    {
        const std::lock_guard lock{m_mutex};
        // A follow-up that was under way when the module went must not bring its connection back.
        if (m_presentState == MODULE_STATE_ABSENT)
            return;
        m_live.connectionState = m_live.announcedConnectionState = state;
        m_live.lastConnectionResult = result;
        m_live.ipAddress = settings.address;
        m_primaryDns = settings.primaryDns;
        m_secondaryDns = settings.secondaryDns;
    }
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
    std::unique_lock lock{m_mutex};
    if (!m_session)
        return false;
    const uint32_t duration = m_lastConnectionDuration = GetConnectionDuration();
    const int64_t startTime = std::exchange(m_session, std::nullopt)->startTime;
    lock.unlock();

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
