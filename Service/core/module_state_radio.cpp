// The radio and its hardware switch.

#include "Service/core/auto_connect.h"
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
    const auto stored = Decide([&]() -> std::optional<RadioState> {
        const RadioState state = m_radioState;
        if (state == m_lastKnownRadioState)
            return std::nullopt;
        // Sleep and the switch turn the radio off too, but that is not the user's choice.
        if (m_systemInSleep || m_wDisableState != W_DISABLE_DISABLED) {
            LOG_INFO("Not updating last known radio state (%d->%d) (SystemInSleep %d, E2CFUN %d)",
                     m_lastKnownRadioState, state, m_systemInSleep, m_wDisableState);
            return std::nullopt;
        }
        LOG_INFO("Updating last known radio state (%d->%d)", m_lastKnownRadioState, state);
        m_lastKnownRadioState = state;
        return state;
    });
    if (stored && !CGlobalSettings::Set(setting::LastKnownRadioState, *stored))
        LOG_ERROR("Failed to write last known radio state to registry");
}

void CModuleState::SetLastKnownRadioStateWhenWDisableToggled(RadioState state, WDisableState wDisable) {
    const auto [lastKnown, released] = Decide([&] {
        return std::pair{m_lastKnownRadioState,
                         m_wDisableState == W_DISABLE_ENABLED && wDisable == W_DISABLE_DISABLED};
    });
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
            auto_connect::DecideAfterHwRadioOff(Read(m_live.moduleAvailableTime));
        }
        Write(m_wDisableState, state);
        SendWDisableEvent();
    }
    LOG_INFO("W_DISABLE state: %s", state == W_DISABLE_DISABLED  ? "Disabled"
                                    : state == W_DISABLE_ENABLED ? "Enabled"
                                                                 : "Unkown");
}

}  // namespace trv
