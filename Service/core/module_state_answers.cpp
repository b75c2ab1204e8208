// The requests that need no word with the module.

#include "Service/core/module_state.h"
#include "Service/link/transport.h"
#include "debuglog/log.h"

namespace trv {

ErrorCode CModuleState::HandleDirectStatusRequest(const CommandPacket& request) const {
    std::unique_lock lock{m_mutex};
    PayloadWriter out;
    switch (request.CmdId) {
    case TRV_CMD_GET_IMSI:
        LOG_INFO("Non queued request: Get IMSI. IMSI = %s", m_imsi);
        out.Text(m_imsi);
        break;
    case TRV_CMD_GET_RADIO_STATE:
        LOG_INFO("Non queued request: Get RADIO_STATE: CFUN = %d", m_radioState);
        out.I32(m_radioState);
        break;
    case TRV_CMD_GET_CONNECTION_STATE:
        LOG_INFO("Non queued request: Get CONNECTION_STATE: ENAP = %d", m_live.connectionState);
        out.I32(m_live.connectionState);
        break;
    case TRV_CMD_GET_SIMLOCK_STATE:
        LOG_INFO("Non queued request: Get SIMLOCK_STATE. CPIN = %d", m_live.simLockState);
        out.I32(m_live.simLockState);
        break;
    default:
        return TRV_INVALID_PARAMETER;
    }
    lock.unlock();
    return Send(request.Response(TRV_NO_ERRORS, out.Take())) ? TRV_NO_ERRORS : TRV_INTERNAL_ERROR;
}

ErrorCode CModuleState::HandleDiagnosRequest(const CommandPacket& request) const {
    std::unique_lock lock{m_mutex};
    Bytes diagnosis = Words(ReportedState(m_presentState), m_systemInSleep, 0);
    lock.unlock();
    return Send(request.Response(TRV_NO_ERRORS, std::move(diagnosis))) ? TRV_NO_ERRORS : TRV_INTERNAL_ERROR;
}

ErrorCode CModuleState::HandleDebugStatusDump() const {
    const std::lock_guard lock{m_mutex};
    LOG_INFO("@ IsBrisel: %d", TP_IsBrisel());
    LOG_INFO("@ Module Available: %d %s", m_presentState,
             m_presentState == MODULE_STATE_READY ? "(Available)" : "");
    LOG_INFO("@ IsInitialized: %d", m_isInitialized);
    LOG_INFO("@ System in Sleep: %d", m_systemInSleep);
    LOG_INFO("@ Prepare for sleep: %d", m_prepareForSleep);
    LOG_INFO("@ EMRDY received: %d", m_emrdyReceived);
    LOG_INFO("@ Current Radio State: %d", m_radioState);
    LOG_INFO("@ Last Known Radio State: %d", m_lastKnownRadioState);
    LOG_INFO("@ Wireless disable State: %d", m_wDisableState);
    LOG_INFO("@ SIM Lock State: %d", m_live.simLockState);
    LOG_INFO("@ IMSI: %s", m_imsi);
    LOG_INFO("@ MCC: %s", m_imsiMcc);
    LOG_INFO("@ MNC: %s (len=%d)", m_imsiMnc, m_mncLength);
    LOG_INFO("@ Profile Status: %d", m_profileStatus);
    LOG_INFO("@ Operator: %s (%s)", m_live.network.name.value_or(""), m_live.network.number.value_or(""));
    LOG_INFO("@ ServiceType: 0x%X", m_live.serviceType);
    LOG_INFO("@ Registration State: %d", m_live.registration);
    LOG_INFO("@ Registration State CS: %d", m_live.csRegistration);
    LOG_INFO("@ Registration State PS: %d", m_live.psRegistration);
    LOG_INFO("@ GPS Mode: %d", m_live.gpsMode);
    LOG_INFO("@ Connection State: %d", m_live.connectionState);
    LOG_INFO("@ Disconnect Cause: %d", m_live.disconnectCause);
    LOG_INFO("@ Last Connection Result: %d", m_live.lastConnectionResult);
    return TRV_NO_ERRORS;
}

}  // namespace trv
