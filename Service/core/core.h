#pragma once

#include "Service/core/data_cache.h"
#include "Service/core/module_upgrade.h"
#include "Service/core/unsolicited.h"
#include "Service/link/at_handler.h"
#include "Service/link/tc_handler.h"
#include "Service/link/transport.h"

namespace trv {

/// The main loop: finds the module, reads what it sends, and steps the commands one at a time.
class CCore {
public:
    CCore();

    /// For the layers above to fill in, before Run().
    Catalog& GetCatalog() { return m_catalog; }
    CCmdHandler& GetCmdHandler() { return m_cmdHandler; }
    CModuleState& GetModuleState() { return m_moduleState; }

    /// Runs on the calling thread, the core thread, until Stop().
    void Run(const PacketSink& respond);

    // The rest is for any thread.

    /// Also holds when it comes before Run().
    void Stop();
    /// Answers a request or queues its command. Anything but 0 is a refusal, which the caller has to send.
    ErrorCode HandleApiPacket(const CommandPacket& packet);
    /// TRV_NOT_SUPPORTED for a suspend while suspended, else 0.
    ErrorCode HandleSystemEvent(SystemEvent event);
    /// Waits until the module has been prepared for the last suspend or shutdown.
    bool WaitForSleepPreparation(uint32_t timeoutMs) { return m_sleepPrepared.Wait(timeoutMs); }
    /// Whether a command of this class waits in the queue or is under way on the core thread.
    bool IsInQueueOrCurrent(const CmdKind& kind);

private:
    /// The order in which the loop takes its events when several are set.
    enum CoreEventIndex { EVENT_DATA, EVENT_CMD, EVENT_SYSTEM, EVENT_CLOSE, EVENT_GPS, kEventCount };

    void ApplyStartupSettings();
    void WaitAndHandle(CommandContext& context);
    void EventHandler(TransportEvent event, int parameter);
    void HandleAtEvent();
    void HandleTcEvent();
    void HandleCloseEvent();
    void HandleGpsEvent();
    /// A sleep that Stop() ends. False when it did.
    bool Pause(uint32_t milliseconds) { return !m_stopping.Wait(milliseconds); }

    void ScanForDevice();
    void WaitOutRemovalDelay();
    void StartModule();
    uint32_t ScanIntervalMs() const;

    ErrorCode HandleStatusDump();

    void HandleCmdEvent(CommandContext& context);
    void EndCommand(bool resetHandlers);
    void Restart();

    void CancelCommands();
    void PrepareForSleep(SystemEvent event);
    void Resume();

    os::Event m_events[kEventCount];
    os::Event m_stopping{os::Event::ManualReset};
    os::Event m_sleepPrepared;

    Catalog m_catalog;
    CDataCache m_dataCache;
    CCmdHandler m_cmdHandler{m_events[EVENT_CMD], m_catalog};
    CModuleState m_moduleState{m_cmdHandler, m_dataCache};
    CUnsolicited m_unsolicited{m_moduleState, m_cmdHandler};
    CAtHandler m_atHandler{m_moduleState, m_unsolicited, [this] { HandleSystemEvent(SYS_CRITICAL_ERROR); }};
    CTcHandler m_tcHandler{m_moduleState, m_atHandler, [this] { HandleSystemEvent(SYS_CRITICAL_ERROR); }};
    CModuleUpgrade m_moduleUpgrade{m_moduleState};

    /// Only the core thread changes the current command, and does so under the lock; others look under it.
    std::mutex m_currentMutex;
    CmdPtr m_current;
    uint32_t m_firstStepTick = 0;
    uint32_t m_stepDelayMs = 1000;

    std::atomic<bool> m_running{true};
    std::atomic<bool> m_suspended{false};
    /// Scans since the port was last opened.
    std::atomic<int> m_scanCount{0};
    /// How long the next scan still has to wait for a device that is being removed.
    std::atomic<int> m_removalDelayMs{0};
};

}  // namespace trv
