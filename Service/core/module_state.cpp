// The module's coming and going.

#include "Service/core/module_state.h"

#include <utility>

#include "Service/core/settings.h"
#include "Service/link/transport.h"
#include "debuglog/log.h"

namespace trv {

void CModuleState::SetModulePresentState(ModulePresentState state) {
    const std::lock_guard oneStep{m_presenceMutex};
    const ModulePresentState before = GetModulePresentState();
    if (state == before) {
        LOG_WARNING("ModuleState already has provided state (%d)", state);
    } else if (state == MODULE_STATE_ABSENT) {
        LOG_INFO("Module removed/lost");
        OnModuleAbsent();
    } else if (state == MODULE_STATE_INITIALIZING) {
        LOG_INFO("Module initializing");
        // The core thread may have been taking the last module's answers while another reported its loss.
        ResetState();
        Write(m_presentState, state);
        SendModuleStateEvent(kAllClients, state);
    } else if (before == MODULE_STATE_INITIALIZING) {
        LOG_INFO("Module inserted and ready for communication");
        OnModuleReady();
    }
}

// Clients get no event here: they learn of it from InitializationDone().
void CModuleState::OnModuleReady() {
    m_cmdHandler.CancelAllPendingCommands();
    const bool initialisedBefore = Decide([&] {
        m_live.moduleAvailableTime = os::UnixTime();
        m_initializationDone = false;
        return m_isInitialized;
    });

    Queue(Make().profileDeletionWorkaround());
    SetUseModuleRadioLogic(CGlobalSettings::Get(setting::UseModuleRadioLogic));
    Queue(Make().radioLogic(initialisedBefore, GetUseModuleRadioLogic()));
    const auto tellMonitors = [&](Monitor::Startup step) {
        for (const auto& monitor : Make().monitors) {
            if (monitor->StartsAt() == step)
                monitor->OnModuleReady(initialisedBefore);
        }
    };
    Queue(Make().systemSetup());
    tellMonitors(Monitor::Startup::BeforeGpsStatus);
    Queue(Make().getGpsStatus());
    tellMonitors(Monitor::Startup::BeforeWakeConfig);
    Queue(Make().setWakeConfig());

    // Only now are requests let in, so that none is cancelled above or overtakes the start-up commands.
    Write(m_presentState, MODULE_STATE_READY);
    tellMonitors(Monitor::Startup::AfterCommands);
}

void CModuleState::OnModuleAbsent() {
    Write(m_presentState, MODULE_STATE_ABSENT);
    EndStatistics();
    if (!m_monitorsStopped) {
        for (const auto& monitor : Make().monitors)
            monitor->OnModuleAbsent();
    }
    m_cmdHandler.CancelAllPendingCommands();
    if (TP_IsGpsPortOpen()) {
        if (const TransportResult error = TP_StopReadGpsPort(); error != TP_OK)
            LOG_WARNING("Failed to stop reading the GPS com port(error: %d).", error);
    }
    ResetState();
    SendModuleStateEvent(kAllClients, MODULE_STATE_ABSENT);
}

void CModuleState::StopMonitors() {
    const std::lock_guard oneStep{m_presenceMutex};
    m_monitorsStopped = true;
    for (const auto& monitor : Make().monitors)
        monitor->OnCoreStop();
}

void CModuleState::ResetState() {
    // The GPS's PGPS support, the mode last set on the older module and the wish for a position stay.
    Live next;
    Decide([&] {
        next.gpsSupport[3] = m_live.gpsSupport[3];
        next.briselGpsStandalone = m_live.briselGpsStandalone;
        next.briselGpsLto = m_live.briselGpsLto;
        next.gpsPositionWanted = m_live.gpsPositionWanted;
        m_live = std::move(next);
    });
    RefuseOpenQuestion();
    // The next module has to be told afresh.
    Write(m_internetAvailable, false);
}

void CModuleState::InitializationDone() {
    Decide([&] { m_isInitialized = m_initializationDone = true; });
    LOG_INFO(">> Broadcast: TRV_EVENT_INITIALIZATION_DONE");
    Send(CommandPacket::Event(TRV_EVENT_INITIALIZATION_DONE));
    SendCfunEvent();
}

ModulePresentState CModuleState::ReportedState(ModulePresentState state) const {
    return state == MODULE_STATE_READY && !Read(m_initializationDone) ? MODULE_STATE_INITIALIZING : state;
}

void CModuleState::UpdatePowerState(SystemEvent event) {
    const std::lock_guard oneStep{m_powerMutex};
    if (event != SYS_SUSPEND && event != SYS_SHUTDOWN) {
        LOG_INFO("Resuming Device");
        Write(m_systemInSleep, false);
        return;
    }

    LOG_INFO("Closing down Device");
    Write(m_systemInSleep, true);
    EndStatistics();
    TP_CloseDevice();
    const bool wasConnected = Decide([&] {
        if (std::exchange(m_live.connectionState, CONNECTION_DISCONNECTED) == CONNECTION_DISCONNECTED &&
            m_live.announcedConnectionState == CONNECTION_DISCONNECTED)
            return false;
        m_live.lastConnectionResult = TRV_IMPLICITY_DETATCHED;
        m_live.ipAddress = kNoAddress;
        return true;
    });
    if (wasConnected)
        SendConnectionEvent();
    SetModulePresentState(MODULE_STATE_ABSENT);
    ResetState();
}

void CModuleState::CloseDownIfPreparingForSleep(SystemEvent event) {
    const std::lock_guard oneStep{m_powerMutex};
    if (Write(m_prepareForSleep, false))
        UpdatePowerState(event);
}

void CModuleState::SetEchoEnabled() {
    LOG_INFO("Echo enabled");
    Write(m_echoEnabled, true);
}

void CModuleState::SetEchoDisabled() {
    LOG_INFO("Echo disabled");
    Write(m_echoEnabled, false);
}

}  // namespace trv
