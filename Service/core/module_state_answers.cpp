// The requests that need no word with the module. Their answers carry the error word that the request came
// with.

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
    return Send(request.Response(request.ErrorCode, out.Take())) ? TRV_NO_ERRORS : TRV_INTERNAL_ERROR;
}

ErrorCode CModuleState::HandleDiagnosRequest(const CommandPacket& request) const {
    std::unique_lock lock{m_mutex};
    Bytes diagnosis = Words(ReportedState(m_presentState), m_systemInSleep, 0);
    lock.unlock();
    return Send(request.Response(request.ErrorCode, std::move(diagnosis))) ? TRV_NO_ERRORS : TRV_INTERNAL_ERROR;
}

ErrorCode CModuleState::HandleDebugStatusDump() const {
    // A copy, so that no line shows a half-changed text and the log's lock is never taken under ours.
    std::unique_lock lock{m_mutex};
    const Live live = m_live;
    const ModulePresentState present = m_presentState;
    const bool initialized = m_isInitialized, inSleep = m_systemInSleep, preparing = m_prepareForSleep,
               emrdy = m_emrdyReceived;
    const RadioState radio = m_radioState, lastKnownRadio = m_lastKnownRadioState;
    const WDisableState wDisable = m_wDisableState;
    const std::string imsi = m_imsi, mcc = m_imsiMcc, mnc = m_imsiMnc;
    const int32_t mncLength = m_mncLength;
    const ProfileStatus profileStatus = m_profileStatus;
    lock.unlock();

    LOG_INFO("@ IsBrisel: %d", TP_IsBrisel());
    LOG_INFO("@ Module Available: %d %s", present, present == MODULE_STATE_READY ? "(Available)" : "");
    LOG_INFO("@ IsInitialized: %d", initialized);
    LOG_INFO("@ System in Sleep: %d", inSleep);
    LOG_INFO("@ Prepare for sleep: %d", preparing);
    LOG_INFO("@ EMRDY received: %d", emrdy);
    LOG_INFO("@ Current Radio State: %d", radio);
    LOG_INFO("@ Last Known Radio State: %d", lastKnownRadio);
    LOG_INFO("@ Wireless disable State: %d", wDisable);
    LOG_INFO("@ SIM Lock State: %d", live.simLockState);
    LOG_INFO("@ IMSI: %s", imsi);
    LOG_INFO("@ MCC: %s", mcc);
    LOG_INFO("@ MNC: %s (len=%d)", mnc, mncLength);
    LOG_INFO("@ Profile Status: %d", profileStatus);
    LOG_INFO("@ Operator: %s (%s)", live.network.name.value_or(""), live.network.number.value_or(""));
    LOG_INFO("@ ServiceType: 0x%X", live.serviceType);
    LOG_INFO("@ Registration State: %d", live.registration);
    LOG_INFO("@ Registration State CS: %d", live.csRegistration);
    LOG_INFO("@ Registration State PS: %d", live.psRegistration);
    LOG_INFO("@ GPS Mode: %d", live.gpsMode);
    LOG_INFO("@ Connection State: %d", live.connectionState);
    LOG_INFO("@ Disconnect Cause: %d", live.disconnectCause);
    LOG_INFO("@ Last Connection Result: %d", live.lastConnectionResult);
    return TRV_NO_ERRORS;
}

}  // namespace trv
