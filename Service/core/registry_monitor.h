#pragma once

#include <thread>

#include "Service/core/catalog.h"

namespace trv {

/// Deletes the imported profiles when the product has been uninstalled, which the value `InstalledTRVVersion`
/// tells by being gone.
class RegistryMonitor final : public Monitor {
public:
    explicit RegistryMonitor(CModuleState& moduleState) : m_moduleState(moduleState) {}

    void OnCoreStart() override { StartRegistryMonitor(); }
    void OnCoreStop() override { StopRegistryMonitor(); }

private:
    void StartRegistryMonitor();
    void StopRegistryMonitor();
    void TrelvaneRegistryMonitorThread();

    CModuleState& m_moduleState;
    os::Event m_stop{os::Event::ManualReset};
    std::thread m_thread;
};

}  // namespace trv
