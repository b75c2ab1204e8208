// The radio and its hardware switch.

#include "Service/core/module_state.h"
#include "Service/core/settings.h"
#include "debuglog/log.h"

namespace trv {

void CModuleState::UpdateCFUN(RadioState state, bool sendEvent) {
    LOG_INFO("New radio state received CFUN=%d, current CFUN=%d", state, GetRadioState());
    if (state != RADIO_POWER_DOWN && Write(m_radioState, state) != state && sendEvent)
        SendCfunEvent();
}

void CModuleState::UpdateLastKnownRadioState() {
    std::unique_lock lock{m_mutex};
    const RadioState state = m_radioState;
    if (state == m_lastKnownRadioState)
        return;
    // Sleep and the switch turn the radio off too, but that is not the user's choice.
    if (m_systemInSleep || m_wDisableState != W_DISABLE_DISABLED) {
        LOG_INFO("Not updating last known radio state (%d->%d) (SystemInSleep %d, E2CFUN %d)",
                 m_lastKnownRadioState, state, m_systemInSleep, m_wDisableState);
        return;
    }
    LOG_INFO("Updating last known radio state (%d->%d)", m_lastKnownRadioState, state);
    m_lastKnownRadioState = state;
    lock.unlock();
    if (!CGlobalSettings::Set(setting::LastKnownRadioState, state))
        LOG_ERROR("Failed to write last known radio state to registry");
}

void CModuleState::SetLastKnownRadioStateWhenWDisableToggled(RadioState state, WDisableState wDisable) {
    const RadioState lastKnown = GetLastKnownRadioState();
    const bool released = Read(m_wDisableState) == W_DISABLE_ENABLED && wDisable == W_DISABLE_DISABLED;
    if (released && state != lastKnown && IsSettable(lastKnown))
        Queue(Make().setRadioState(lastKnown));
}

void CModuleState::UpdateE2CFUN(WDisableState state) {
    if (const WDisableState before = Read(m_wDisableState); state != before) {
        if (state == W_DISABLE_ENABLED) {
            UpdateRegistrationStatePS(REG_NOT_REGISTERED, "FFFE", "00000");
            UpdateRegistrationStateCS(REG_NOT_REGISTERED, "FFFE", "00000");
            LOG_INFO("Registration set to not registered because of W_DISABLE_ENABLED");
        } else if (before == W_DISABLE_ENABLED && state == W_DISABLE_DISABLED) {
            DecideAutoConnectAfterHwRadioOff();
        }
        Write(m_wDisableState, state);
        SendWDisableEvent();
    }
    LOG_INFO("W_DISABLE state: %s", state == W_DISABLE_DISABLED  ? "Disabled"
                                    : state == W_DISABLE_ENABLED ? "Enabled"
                                                                 : "Unkown");
}

void CModuleState::DecideAutoConnectAfterHwRadioOff() const {
    constexpr char kAllow[] = "AllowAutoConnectAfterHWRadioOff";
    const auto autoConnect = CGlobalSettings::GetIntegerValue("AutoConnect");
    const auto allowed = CGlobalSettings::GetIntegerValue(kAllow);
    if (!autoConnect || !allowed) {
        LOG_WARNING("Failed to read %s or %s from the registry", "AutoConnect", kAllow);
    } else if (autoConnect == 1 && allowed == 0) {
        // A release this early belongs to the PC's start, not to the user.
        const int64_t availableSince = Read(m_live.moduleAvailableTime);
        if (const int64_t seconds = os::UnixTime() - availableSince; availableSince > 0 && seconds < 5)
            LOG_INFO("Don't set auto connect to 0 after HW radio off, since only %d s since module available",
                     static_cast<int>(seconds));
        else if (CGlobalSettings::SetIntegerValue("AutoConnect", 0))
            LOG_INFO("Auto connect is not allowed after HW radio off, setting auto connect to 0");
        else
            LOG_WARNING("Failed to set %s to 0 in the registry", "AutoConnect");
    }
    LOG_INFO("Auto connect after HW radio off: %d",
             CGlobalSettings::GetIntegerValue("AutoConnect").value_or(0));
}

}  // namespace trv
