#include "Service/core/service.h"

#include <system_error>

#include "Service/core/auto_connect.h"
#include "debuglog/log.h"
#include "platform/ipc.h"

namespace trv {
namespace {

constexpr int kLogComponent = log::kService;
constexpr char kHandler[] = "ServiceCtrlHandler";

constexpr uint32_t kSuspendWaitMs = 1227;

}  // namespace

Service::~Service() {
    const std::lock_guard lock{m_shutdownMutex};
    if (m_shutdownThread.joinable())
        m_shutdownThread.join();
}

int Service::StartTrelvane() {
    LOG_INFO("Starting Trelvane");
    bool alreadyRunning = false;
    const auto instance = os::InstanceLock::Acquire("Global\\TrelvaneOsric.122.Running", alreadyRunning);
    if (!instance) {
        LOG_WARNING("%s", alreadyRunning ? "Trelvane already running. Exiting"
                                         : "Failed to create Global Mutex. Try as administrator");
        return -1;
    }

    // Before the first client can ask for anything.
    const PacketSink respond = [this](const CommandPacket& packet) { m_api.CoreCallback(packet); };
    m_core.GetModuleState().SetClientCallback(respond);
    if (const int error =
            m_api.Start([this](const CommandPacket& packet) { return m_core.HandleApiPacket(packet); },
                        [this](uint32_t client) { m_core.GetCmdHandler().ClientClosed(client); })) {
        LOG_CRITICAL("Failed to start API (%d)", error);
        return -2;
    }

    m_core.Run(respond);
    m_api.Stop();
    LOG_INFO("Execution ended successfully (sleeping 322 ms...)");
    os::Sleep(322);
    return 0;
}

void Service::StopTrelvane() {
    LOG_INFO("Stopping Trelvane");
    m_core.Stop();
}

void Service::OnSuspend() {
    const uint32_t start = os::TickCount();
    LOG_AS(kHandler, log::kInfo, "SERVICE_CONTROL_POWEREVENT: PBT_APMSUSPEND");
    if (m_core.HandleSystemEvent(SYS_SUSPEND) == TRV_NO_ERRORS) {
        const bool prepared = m_core.WaitForSleepPreparation(kSuspendWaitMs);
        LOG_AS(kHandler, log::kInfo, "Suspend preparation %s", prepared ? "completed" : "timeout");
    }
    LOG_AS(kHandler, log::kInfo, "Trelvane took %d ms to prepare for suspend", os::TickCount() - start);
}

void Service::OnResume() {
    LOG_AS(kHandler, log::kInfo, "SERVICE_CONTROL_POWEREVENT: PBT_APMRESUMESUSPEND");
    m_core.HandleSystemEvent(SYS_RESUME);
}

uint32_t Service::OnShutdown() {
    m_core.HandleSystemEvent(SYS_SHUTDOWN);
    os::Sleep(100);
    // A connection has to be taken down first.
    const uint32_t waitHintMs = auto_connect::IsSet() ? 2500 : kDefaultWaitHintMs;
    try {
        const std::lock_guard lock{m_shutdownMutex};
        if (!m_shutdownThread.joinable())
            m_shutdownThread = std::thread{&Service::ShutDownThreadProc, this, waitHintMs};
    } catch (const std::system_error&) {
        LOG_AS(kHandler, log::kWarning, "Failed to Created shutdownthread. Stopping Core from SCM context");
        os::Sleep(1500);
        StopTrelvane();
    }
    return waitHintMs;
}

void Service::ShutDownThreadProc(uint32_t waitHintMs) {
    LOG_INFO("ShutdownThread started");
    const bool prepared = m_core.WaitForSleepPreparation(waitHintMs - 500);
    LOG_INFO("Shutdown preparation %s", prepared ? "completed" : "timeout");
    LOG_INFO("Issuing STOP event to Trelvane.");
    StopTrelvane();
}

void Service::OnModemArrival() {
    LOG_AS(kHandler, log::kInfo, "(SERVICE_CONTROL_DEVICEEVENT: DBT_DEVICEARRIVAL)");
    m_core.HandleSystemEvent(HW_INSERTED);
}

void Service::OnQueryRemove() {
    LOG_AS(kHandler, log::kCritical, "Device is being removed... ");
    m_core.HandleSystemEvent(SYS_CRITICAL_ERROR);
    os::Sleep(500);
}

void Service::OnRemovalComplete() {
    m_core.HandleSystemEvent(SYS_REMOVAL_COMPLETE);
}

}  // namespace trv
