// The loop, the commands' steps and the gate that requests pass.

#include "Service/core/core.h"
#include "Service/core/auto_connect.h"

#include "Service/core/settings.h"
#include "Service/core/upgrade_watch.h"
#include "Service/link/crash_dump.h"
#include "Service/link/module_variant.h"
#include "debuglog/log.h"

namespace trv {
namespace {

constexpr uint32_t kIdleWaitMs = 30000;
constexpr uint32_t kStepDelayMs = 1000;
constexpr uint32_t kShortStepDelayMs = 250;

constexpr char kRun[] = "CCore::Run";
constexpr char kGate[] = "CCore::HandleApiPacket";

}  // namespace

void CCore::Run(const PacketSink& respond) {
    CGlobalSettings::GetInstance();
    CommandContext context{respond,     m_atHandler,   m_tcHandler,  m_moduleUpgrade,
                           m_dataCache, m_moduleState, m_cmdHandler, m_stopping};
    ApplyStartupSettings();
    m_catalog.monitors.push_back(m_moduleUpgrade.Watch());
    for (const auto& monitor : m_catalog.monitors)
        monitor->OnCoreStart();

    while (m_running) {
        if (m_moduleState.IsSystemInSleep()) {
            m_events[EVENT_SYSTEM].Wait(kIdleWaitMs);
            continue;
        }
        if (m_moduleState.GetModulePresentState() == MODULE_STATE_ABSENT) {
            // A loss that has not been dealt with yet would close the port that the scan is about to open.
            if (m_events[EVENT_CLOSE].Wait(0))
                HandleCloseEvent();
            ScanForDevice();
        }
        WaitAndHandle(context);
    }

    m_moduleState.StopSessionStatistics(CONNECTION_DISCONNECTED);
    TP_CloseDevice();
    // The older module's GPS port has a reader thread of its own, which must not outlive the service.
    if (TP_IsGpsPortOpen())
        TP_StopReadGpsPort();
    m_moduleState.StopMonitors();
}

void CCore::ApplyStartupSettings() {
    auto_connect::ApplyStartupSetting();
    if (const auto radio = CGlobalSettings::Read(setting::LastKnownRadioState)) {
        LOG_AS(kRun, log::kInfo, "Last Known RadioState is %d", *radio);
        m_moduleState.SetLastKnownRadioState(static_cast<RadioState>(*radio));
    }
}

void CCore::WaitAndHandle(CommandContext& context) {
    const bool absent = m_moduleState.GetModulePresentState() == MODULE_STATE_ABSENT;
    const uint32_t timeoutMs = absent ? ScanIntervalMs() : m_current ? m_stepDelayMs : kIdleWaitMs;
    LOG_AS(kRun, log::kTrace, "timeout = %d", timeoutMs);

    const std::optional<size_t> index =
        os::WaitAny({&m_events[0], &m_events[1], &m_events[2], &m_events[3], &m_events[4]}, timeoutMs);
    if (!index) {
        LOG_AS(kRun, log::kTrace, "WAIT_TIMEOUT");
        if (m_current)
            HandleCmdEvent(context);
    } else if (index == EVENT_DATA && m_moduleState.IsTransparentChannelMode()) {
        HandleTcEvent();
    } else if (index == EVENT_DATA) {
        HandleAtEvent();
    } else if (index == EVENT_CLOSE) {
        HandleCloseEvent();
    } else if (index == EVENT_GPS) {
        HandleGpsEvent();
    } else {
        HandleCmdEvent(context);
    }
}

void CCore::Stop() {
    m_running = false;
    m_stopping.Set();
    m_events[EVENT_CMD].Set();
    m_events[EVENT_SYSTEM].Set();
}

void CCore::EventHandler(TransportEvent event, int parameter) {
    LOG_TRACE("EventHandler: EventType=%d, param=%d", event, parameter);
    switch (event) {
    case TP_DATA_AVAILABLE:
        LOG_TRACE("Setting AT Event");
        m_events[EVENT_DATA].Set();
        break;
    case TP_DEVICE_LOST:
        LOG_WARNING("ModuleLost");
        m_events[EVENT_CLOSE].Set();
        m_moduleState.SetModulePresentState(MODULE_STATE_ABSENT);
        break;
    case TP_DEVICE_FOUND:
        LOG_INFO("Module Found");
        m_moduleState.SetModulePresentState(MODULE_STATE_INITIALIZING);
        break;
    case TP_GPS_FIX:
        LOG_TRACE("Setting GPS Event");
        m_events[EVENT_GPS].Set();
        break;
    }
}

void CCore::HandleAtEvent() {
    if (m_atHandler.ReadAtData() < 0) {
        LOG_ERROR("ReadAtData failed");
        return;
    }
    LOG_TRACE("AT Parsed: Setting CMD Event (to take care of data)");
    m_events[EVENT_CMD].Set();
}

void CCore::HandleTcEvent() {
    if (!m_tcHandler.ReadTcData()) {
        LOG_ERROR("ReadTcData failed");
        return;
    }
    LOG_TRACE("TC Parsed: Setting CMD Event (to take care of data)");
    m_events[EVENT_CMD].Set();
}

void CCore::HandleCloseEvent() {
    LOG_AS(kRun, log::kInfo, "Received EVENT_CLOSE");
    TP_CloseDevice();
    if (m_current) {
        LOG_AS(kRun, log::kInfo, "Aborting current command");
        m_current->Abort();
    }
    LOG_AS(kRun, log::kInfo, "Sleep 2000 ms before entering the scan hw mode");
    Pause(2000);
}

void CCore::HandleGpsEvent() {
    m_moduleState.NewGPSFixDetected();
}

void CCore::HandleCmdEvent(CommandContext& context) {
    if (!m_current) {
        // Under the lock, so that a cancel finds the command either in the queue or current.
        const std::lock_guard lock{m_currentMutex};
        m_current = m_cmdHandler.GetNextCommand();
        m_firstStepTick = os::TickCount();
        if (!m_current)
            return;
    }
    const char* name = m_current->GetName();
    const uint32_t elapsedMs = os::TickCount() - m_firstStepTick;

    CmdProcessResult result = CMD_FAILED;
    if (!Guarded([&] { result = m_current->Step(context); }))
        LOG_CRITICAL("Exception in Command %s", name);

    switch (result) {
    case CMD_PENDING:
        m_stepDelayMs = kStepDelayMs;
        LOG_TRACE("Command is pending, counter=%d", elapsedMs);
        break;
    case CMD_PENDING_SHORT_DELAY:
        m_stepDelayMs = kShortStepDelayMs;
        LOG_TRACE("Command is pending (short delay), counter=%d", elapsedMs);
        break;
    case CMD_COMPLETED:
        LOG_INFO("Command %s completed", name);
        // The handler must not be left pointing at an AT command that is deleted with its owner.
        return EndCommand(m_atHandler.IsBusy());
    case CMD_FAILED:
        LOG_CRITICAL("Command %s Failed", name);
        return EndCommand(true);
    case CMD_FAILED_CRITICAL:
        LOG_CRITICAL("Command %s Failed (critical)", name);
        return Restart();
    }

    if (elapsedMs > m_current->TimeoutMs()) {
        LOG_WARNING("Aborting %s", name);
        m_current->Abort();
        Restart();
    }
}

void CCore::EndCommand(bool resetHandlers) {
    if (resetHandlers) {
        m_atHandler.Reset();
        m_tcHandler.Reset();
    }
    CmdPtr ended;
    {
        const std::lock_guard lock{m_currentMutex};
        ended = std::move(m_current);
    }
    LOG_AS("CCore::HandleCmdEvent", log::kAllocation, "Delete %X", ended.get());
    m_events[EVENT_CMD].Set();
}

bool CCore::IsInQueueOrCurrent(const CmdKind& kind) {
    // Under the lock, so that a command that passes from the queue to the core thread is seen in one place.
    const std::lock_guard lock{m_currentMutex};
    return (m_current && &m_current->Kind() == &kind) || m_cmdHandler.IsInQueue(kind);
}

void CCore::Restart() {
    EndCommand(true);
    // With the module absent, the event would only cut the next scan interval short.
    m_events[EVENT_CMD].Reset();
    LOG_AS("CCore::HandleCmdEvent", log::kWarning, "Restarting Trelvane...");
    TP_CloseDevice();
    m_moduleState.SetModulePresentState(MODULE_STATE_ABSENT);
}

CCore::CCore() {
    // The core's own answers.
    m_catalog.answeredWithoutModule = {
        {TRV_CMD_GET_NET_STATISTICS,
         [this](const CommandPacket& packet) { return m_moduleState.HandleStatisticsRequest(packet); }},
        {TRV_CMD_GET_DIAGNOSIS,
         [this](const CommandPacket& packet) { return m_moduleState.HandleDiagnosRequest(packet); }},
        {TRV_CMD_DEBUG_STATUS_DUMP, [this](const CommandPacket&) { return HandleStatusDump(); }},
    };
    // What CModuleState::HandleDirectStatusRequest() answers.
    m_catalog.answeredFromModuleState = {TRV_CMD_GET_IMSI, TRV_CMD_GET_RADIO_STATE,
                                         TRV_CMD_GET_CONNECTION_STATE, TRV_CMD_GET_SIMLOCK_STATE};
}

ErrorCode CCore::HandleStatusDump() {
    LOG_AS(kGate, log::kInfo, "Status dump:");
    if (const std::lock_guard lock{m_currentMutex}; m_current)
        LOG_AS(kGate, log::kInfo, "@ Current Command is: %s", m_current->GetName());
    return m_moduleState.HandleDebugStatusDump();
}

ErrorCode CCore::HandleApiPacket(const CommandPacket& packet) {
    const bool isRequest = packet.CmdType == TRV_TYPE_REQUEST;
    const uint32_t id = packet.CmdId;

    if (const auto answer = m_catalog.answeredWithoutModule.find(id);
        isRequest && answer != m_catalog.answeredWithoutModule.end())
        return answer->second(packet);

    const ModulePresentState present = m_moduleState.GetModulePresentState();
    if (present == MODULE_STATE_INITIALIZING)
        return TRV_MODULE_INITIALIZING;
    if (present == MODULE_STATE_ABSENT || m_moduleState.IsSystemInSleep())
        return TRV_MODULE_NOT_AVAILABLE;
    if (!isRequest)
        return TRV_NOT_IMPLEMENTED;

    if (const auto beside = m_catalog.queuedBeside.find(id); beside != m_catalog.queuedBeside.end())
        beside->second(m_moduleState, m_cmdHandler);

    // The older module does not report every change of these, so it has to be asked.
    if (m_catalog.answeredFromModuleState.contains(id) && PresentModule().reportsStatusChanges)
        return m_moduleState.HandleDirectStatusRequest(packet);
    return m_cmdHandler.HandleApiCmd(packet);
}

}  // namespace trv
