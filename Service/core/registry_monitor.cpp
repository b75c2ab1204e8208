#include "Service/core/registry_monitor.h"

#include <utility>

#include "Service/core/module_state.h"
#include "Service/core/settings.h"
#include "debuglog/log.h"
#include "platform/registry.h"

#define LOG_THREAD(level, ...) LOG_AS("TrelvaneRegistryMonitorThread", ::trv::log::level, __VA_ARGS__)

namespace trv {
namespace {

/// A read that fails for another reason says nothing, and must not cost the user any profiles.
bool IsInstalled(bool before) {
    std::u16string version;
    const os::RegistryStatus status =
        os::ReadRegistry(os::kProductKey, setting::InstalledTRVVersion.name, version);
    return status.error != os::kErrorNotFound && (status || before);
}

bool Opened(const os::RegistryWatch& watch) {
    const os::RegistryStatus status = watch.Opened();
    if (!status)
        LOG_THREAD(kError, "Failed to open Trelvane registry. Error %d", status.error);
    return static_cast<bool>(status);
}

bool Arm(os::RegistryWatch& watch) {
    const os::RegistryStatus status = watch.Arm();
    if (!status.keyOpened)
        LOG_THREAD(kError, "Failed to open Trelvane registry. Error %d", status.error);
    else if (!status)
        LOG_THREAD(kError, "Failed to register for Trelvane registry change. Error %d", status.error);
    return static_cast<bool>(status);
}

}  // namespace

void RegistryMonitor::StartRegistryMonitor() {
    if (m_thread.joinable())
        return;
    LOG_INFO("Start registry monitor");
    m_thread = std::thread{&RegistryMonitor::TrelvaneRegistryMonitorThread, this};
}

void RegistryMonitor::StopRegistryMonitor() {
    LOG_INFO("Stop registry monitor");
    m_stop.Set();
    if (m_thread.joinable())
        m_thread.join();
}

void RegistryMonitor::TrelvaneRegistryMonitorThread() {
    bool installed = true;
    const auto check = [&](const char* finding) {
        if (!std::exchange(installed, IsInstalled(installed)) || installed)
            return;
        LOG_THREAD(kInfo, "%s", finding);
        if (CGlobalSettings::GetInstance().DeleteImportedProfiles())
            m_moduleState.OnCustomProfilesChanged();
    };

    // A key that cannot be opened says nothing of the installation, so nothing is looked at then. A monitor
    // that fails ends without its farewell, and is not started again.
    os::Event changed;
    os::RegistryWatch watch{os::kProductKey, changed};
    if (!Opened(watch))
        return;
    check("TRV not installed at initial check - delete imported profiles.");
    for (;;) {
        if (!Arm(watch))
            return;
        if (os::WaitAny({&m_stop, &changed}) == 0u) {
            LOG_THREAD(kInfo, "Stop registry monitor thread.");
            break;
        }
        LOG_THREAD(kInfo, "Trelvane registry updated");
        check("TRV uninstalled - delete imported profiles.");
    }
    LOG_THREAD(kInfo, "Registry monitor thread ended operation.");
}

}  // namespace trv
