#include "Service/core/upgrade_watch.h"

#include <algorithm>

#include "Service/core/settings.h"
#include "debuglog/log.h"
#include "platform/files.h"
#include "platform/folder_watch.h"
#include "platform/process.h"
#include "platform/shared_library.h"
#include "platform/text.h"

namespace trv {
namespace {

/// A file has its name before it has all of its content.
constexpr uint32_t kCopyTimeMs = 1500;

std::optional<std::string> InstallationFolder() {
    std::string folder = ToUtf8(CGlobalSettings::ReadWide(setting::UpgradeFolder).value_or(u""));
    if (os::IsFullPath(folder))
        return folder;
    LOG_ERROR("Could not read settings from key %s", setting::UpgradeFolder.name);
    return std::nullopt;
}

bool UpgradePkgExists() {
    const auto path = UpgradePkgPath();
    if (!path)
        return false;
    LOG_INFO("Looking for upgrade file @ %S", FromUtf8(*path));
    const bool exists = os::PathExists(*path);
    LOG_INFO("%s", exists ? "Found upgrade file" : "No upgrade dll found");
    return exists;
}

std::unique_ptr<os::FolderWatch> FindUpgradeFileChangeNotification(os::Event& changed) {
    const auto folder = InstallationFolder();
    auto watch = folder ? os::FolderWatch::Open(*folder, changed) : nullptr;
    if (watch)
        LOG_INFO("FindFirstChangeNotification created");
    else if (folder)
        LOG_ERROR("FindFirstChangeNotification error = %d", os::LastError());
    return watch;
}

/// The service saves its profiles and history by renaming, and that must not offer a postponed upgrade again.
bool IsOwnFile(std::string_view name) {
    return name.ends_with(".tmp") || name.ends_with(".csv") || name.ends_with(".dat") || name.ends_with(".dmp");
}

uint32_t ReminderDelayMs() {
    if (const auto seconds = CGlobalSettings::Read(setting::UpgradeReminderSeconds))
        return std::min(static_cast<uint32_t>(*seconds), os::kForever / 1000) * 1000;
    LOG_INFO("Could not find delay settings from key %S, using default reminder delay of %d minutes",
             Widen(setting::UpgradeReminderSeconds.name), setting::UpgradeReminderSeconds.fallback / 60);
    return static_cast<uint32_t>(setting::UpgradeReminderSeconds.fallback) * 1000;
}

}  // namespace

std::optional<std::string> UpgradePkgPath() {
    const auto folder = InstallationFolder();
    return folder ? std::optional{os::JoinPath(*folder, os::LibraryFileName("Quarlink"))} : std::nullopt;
}

void UpgradeWatch::OnModuleReady(bool initialisedBefore) {
    if (!initialisedBefore)
        InitModuleUpgrade();
}

/// Runs again when the first module left before it had been set up, and took the start-up check with it.
void UpgradeWatch::InitModuleUpgrade() {
    LOG_INFO("InitModuleUpgrade()");
    if (!m_thread.joinable()) {
        m_thread = std::thread{&UpgradeWatch::ModuleUpgradeThread, this};
        // So that no package can arrive too late for the check and too early for the watch.
        m_watching.Wait();
    }
    LOG_INFO("Trigger an initial startup of CmdModuleUpgrade");
    Queue(UpgradeSource::Startup);
}

void UpgradeWatch::OnCoreStop() {
    m_stop.Set();
    for (Reminder& waiting : m_reminders) {
        if (waiting.thread.joinable())
            waiting.thread.join();
    }
    if (m_thread.joinable())
        m_thread.join();
}

void UpgradeWatch::Queue(UpgradeSource source) const {
    CCmdHandler& queue = m_state.GetCmdHandler();
    queue.AddCommandToQueue(queue.Make().moduleUpgrade(source, 0));
}

void UpgradeWatch::ModuleUpgradeThread() {
    LOG_INFO("ModuleUpgradeThread started");
    auto folder = FindUpgradeFileChangeNotification(m_folderChanged);
    m_watching.Set();
    while (HandleNextTrigger(folder))
        LOG_INFO("Wait for next trigger..");
    LOG_INFO("Close upgrade thread");
}

/// False when the thread is to end.
bool UpgradeWatch::HandleNextTrigger(std::unique_ptr<os::FolderWatch>& folder) {
    enum { kStop, kUpgradeReminder, kActivationReminder, kFolderChanged, kWaitFailed = 0xFFFFFFFF };
    switch (os::WaitAny({&m_stop, &m_upgradeReminder, &m_activationReminder, &m_folderChanged})
                .value_or(kWaitFailed)) {
    case kStop:
        LOG_INFO("Exit module upgrade thread");
        return false;
    case kUpgradeReminder:
        OnUpgradeReminder();
        return true;
    case kActivationReminder:
        OnActivationReminder();
        return true;
    case kFolderChanged:
        OnFolderChanged(folder);
        return true;
    default:
        const int error = os::LastError();
        LOG_ERROR("OSAL_WaitForMultipleObjects returned 0x%X", kWaitFailed);
        LOG_ERROR("OSAL_WaitForMultipleObjects error = %d", error);
        LOG_ERROR("Unhandled error, Exit module upgrade thread.");
        return false;
    }
}

void UpgradeWatch::OnFolderChanged(std::unique_ptr<os::FolderWatch>& folder) {
    if (!folder)
        return;
    const auto names = folder->TakeNames();
    if (!names) {
        LOG_ERROR("FindNextChangeNotification failed with error %d", os::LastError());
        folder.reset();
    } else if (std::all_of(names->begin(), names->end(), IsOwnFile)) {
        return;
    }
    LOG_INFO("A file changed in Trelvane directory");
    if (UpgradePkgExists() && IsModuleReady() && !m_stop.Wait(kCopyTimeMs))
        Queue(UpgradeSource::Package);
}

void UpgradeWatch::OnUpgradeReminder() const {
    if (UpgradePkgExists() && IsModuleReady()) {
        LOG_INFO("Upgrade Reminder event triggered");
        Queue(UpgradeSource::Package);
    } else {
        LOG_ERROR("Upgrade Reminder triggered but no upgrade dll available");
    }
}

void UpgradeWatch::OnActivationReminder() const {
    if (!IsModuleReady()) {
        LOG_ERROR("Activation Reminder triggered but no module present");
        return;
    }
    if (UpgradePkgExists())
        LOG_INFO("Activation Reminder event triggered");
    else
        LOG_INFO("NDFU Activation Reminder event triggered");
    Queue(UpgradeSource::Module);
}

void UpgradeWatch::StartReminderThread(UpgradeReminder reminder) {
    LOG_INFO("StartReminderThread++ startStop = %d, reminderType = %d", true, reminder);
    Reminder& slot = m_reminders.at(reminder);
    if (slot.thread.joinable()) {
        slot.replaced.Set();
        slot.thread.join();
    }
    // It may have fallen due just before it was replaced.
    slot.replaced.Reset();
    slot.thread = std::thread{&UpgradeWatch::UpgradeReminderThread, this, reminder};
    LOG_INFO("StartReminderThread, thread started");
    LOG_INFO("StartReminderThread--");
}

void UpgradeWatch::UpgradeReminderThread(UpgradeReminder reminder) {
    LOG_INFO("ReminderType = %d", reminder);
    const bool due = !os::WaitAny({&m_stop, &m_reminders.at(reminder).replaced}, ReminderDelayMs());
    // Firmware that the network chose needs no package.
    if (due && (reminder == NDFU_REMINDER_ACTIVATION || UpgradePkgExists())) {
        constexpr const char* kLines[] = {"ReminderType = UPGRADE_REMINDER_UPGRADE Triggered",
                                          "ReminderType = UPGRADE_REMINDER_ACTIVATION Triggered",
                                          "ReminderType = NDFU_REMINDER_ACTIVATION Triggered"};
        LOG_INFO("%s", kLines[reminder]);
        (reminder == UPGRADE_REMINDER_UPGRADE ? m_upgradeReminder : m_activationReminder).Set();
    }
    LOG_INFO("UpgradeReminderThread ends..");
}

}  // namespace trv
