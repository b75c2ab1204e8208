#pragma once

#include <array>
#include <thread>

#include "Service/core/module_state.h"

namespace trv {

namespace os {
class FolderWatch;
}

/// The upgrade package is one library in the installation folder. Nothing when that folder is not known in
/// full: a library is never searched for.
std::optional<std::string> UpgradePkgPath();

enum UpgradeReminder {
    UPGRADE_REMINDER_UPGRADE = 0,
    UPGRADE_REMINDER_ACTIVATION = 1,
    NDFU_REMINDER_ACTIVATION = 2,
};

/// Queues a pass of the module upgrade at start-up, when a package arrives, and when a reminder falls due.
class UpgradeWatch final : public Monitor {
public:
    explicit UpgradeWatch(CModuleState& state) : m_state(state) {}

    /// The upgrade check comes before the GPS status and the wake configuration.
    Startup StartsAt() const override { return Startup::BeforeGpsStatus; }
    void OnModuleReady(bool initialisedBefore) override;
    void OnCoreStop() override;

    /// Core thread only. A reminder of the same kind that is still waiting gives way to this one, so that the
    /// user is reminded once, a delay after the last answer.
    void StartReminderThread(UpgradeReminder reminder);

private:
    void InitModuleUpgrade();
    void ModuleUpgradeThread();
    bool HandleNextTrigger(std::unique_ptr<os::FolderWatch>& folder);
    void OnFolderChanged(std::unique_ptr<os::FolderWatch>& folder);
    void OnUpgradeReminder() const;
    void OnActivationReminder() const;
    void UpgradeReminderThread(UpgradeReminder reminder);
    bool IsModuleReady() const { return m_state.GetModulePresentState() == MODULE_STATE_READY; }
    void Queue(UpgradeSource source) const;

    CModuleState& m_state;
    os::Event m_stop{os::Event::ManualReset};
    os::Event m_watching, m_folderChanged, m_upgradeReminder, m_activationReminder;
    std::thread m_thread;

    struct Reminder {
        os::Event replaced;
        std::thread thread;
    };
    std::array<Reminder, 3> m_reminders;
};

}  // namespace trv
