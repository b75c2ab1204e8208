// Power and device events. They are handled on the caller's thread, while the loop runs.

#include "Service/core/auto_connect.h"
#include "Service/core/core.h"
#include "debuglog/log.h"

namespace trv {
namespace {

constexpr int kRemovalDelayMs = 5000;

}  // namespace

ErrorCode CCore::HandleSystemEvent(SystemEvent event) {
    switch (event) {
    case SYS_SUSPEND:
        if (m_suspended.exchange(true)) {
            LOG_INFO("SYS_SUSPEND while already suspended");
            return TRV_NOT_SUPPORTED;
        }
        [[fallthrough]];
    case SYS_SHUTDOWN:
        PrepareForSleep(event);
        break;
    case SYS_RESUME:
        Resume();
        break;
    case HW_INSERTED:
        // The next of the quick scans will find it soon enough.
        if (m_scanCount <= 2)
            return TRV_NO_ERRORS;
        m_scanCount = 0;
        LOG_INFO("Issuing HW_INSERTED EVENT");
        break;
    case SYS_CRITICAL_ERROR:
        LOG_CRITICAL("System Critical Error - restarting and reloading.");
        CancelCommands();
        m_removalDelayMs = kRemovalDelayMs;
        TP_CloseDevice();
        m_moduleState.SetModulePresentState(MODULE_STATE_ABSENT);
        break;
    case SYS_REMOVAL_COMPLETE:
        if (const int left = m_removalDelayMs.exchange(0); left > 0)
            LOG_INFO("Removal complete, reset sleep. ms left = %d", left);
        break;
    }
    m_events[EVENT_SYSTEM].Set();
    return TRV_NO_ERRORS;
}

void CCore::CancelCommands() {
    // In one piece, so that the loop cannot start a queued command in between.
    const std::lock_guard lock{m_currentMutex};
    if (m_current)
        m_current->Abort();
    m_cmdHandler.CancelAllPendingCommands();
}

void CCore::PrepareForSleep(SystemEvent event) {
    CancelCommands();
    // A preparation that ended after its waiter had given up must not count for this one.
    m_sleepPrepared.Reset();
    if (m_moduleState.IsConnectionActive())
        m_cmdHandler.AddCommandToQueue(m_catalog.connect(false, false));
    if (m_moduleState.GetModulePresentState() == MODULE_STATE_ABSENT)
        return;
    if (const GpsMode gps = m_moduleState.GetGpsMode(); gps != GPS_MODE_OFF && gps != GPS_MODE_UNKNOWN)
        m_cmdHandler.AddCommandToQueue(m_catalog.setGps(GPS_MODE_OFF));
    m_moduleState.SetPrepareForSleep(true);
    m_cmdHandler.AddCommandToQueue(m_catalog.prepareSleep(event, m_sleepPrepared));
}

void CCore::Resume() {
    CancelCommands();
    if (!m_suspended.exchange(false)) {
        LOG_WARNING("Alert! No SYS_SUSPEND event recieved before SYS_RESUME.");
        m_cmdHandler.AddCommandToQueue(m_catalog.getInt(TRV_CMD_GET_CONNECTION_STATE));
        m_moduleState.SetPrepareForSleep(true);
    }
    auto_connect::DecideAfterSleep();
    if (m_moduleState.IsPrepareForSleep())
        LOG_WARNING("Didn't have time to prepare for sleep properly - do it now instead.");
    m_moduleState.CloseDownIfPreparingForSleep(SYS_SUSPEND);
    m_moduleState.UpdatePowerState(SYS_RESUME);
}

}  // namespace trv
