#pragma once

// What an upgrade package has to offer. It is a library whose exports decide what is done, and whose
// resources are ready tunnelled requests (see link/tunnel.h).

#include <cstdint>

namespace trv {

/// Why the package is asked.
enum UpgradeTrigger : int32_t {
    UPGRADE_TRIGGER_STARTUP = 0,
    UPGRADE_TRIGGER_PACKAGE = 1,  ///< It has arrived, or the reminder of a postponed upgrade is due.
    UPGRADE_TRIGGER_UPGRADE_VERIFIED = 2,
    UPGRADE_TRIGGER_MODULE = 3,  ///< Its state has changed, or the reminder of a postponed activation is due.
    UPGRADE_TRIGGER_ACTIVATION_VERIFIED = 4,
    UPGRADE_TRIGGER_NDFU_VERIFIED = 5,
};

/// The table in upgrade.cpp tells what each of them does.
enum UpgradeAction : int32_t {
    UPGRADE_ACTION_NONE = 0,
    UPGRADE_ACTION_INVALID_PACKAGE = 1,
    UPGRADE_ACTION_NO_UPGRADE_NEEDED = 2,
    UPGRADE_ACTION_DO_UPGRADE_CONFIRM = 3,
    UPGRADE_ACTION_DO_UPGRADE_NOTIF = 4,
    UPGRADE_ACTION_CONFIGSET_CLOSE_GUI = 5,
    UPGRADE_ACTION_CONFIGSET = 6,
    UPGRADE_ACTION_WITH_PROGRESS_INFO = 7,
    UPGRADE_ACTION_WITHOUT_PROGRESS_INFO = 8,
    UPGRADE_ACTION_UPGRADE_READY_REPORTING = 9,
    UPGRADE_ACTION_ACTIVATION_CONFIRM = 10,
    UPGRADE_ACTION_ACTIVATION_NOTIF_RESET = 11,
    UPGRADE_ACTION_ACTIVATION_NOTIF = 12,
    UPGRADE_ACTION_MODULE_ACTIVATION = 13,
    UPGRADE_ACTION_DELETE_CONTAINER = 14,
    UPGRADE_ACTION_CLOSE_GUI = 15,
};

// The exports, all with C linkage. `moduleInfo` points to the lines of the answer to AT*EEVINFO=4, joined by
// CR LF. What an export gives out has to stay valid while the library is loaded.
namespace upgrade_export {

/// A text in UTF-16, or a number below 65536 in place of the address.
using ResourceId = const char16_t*;
constexpr int32_t kYes = 1;

/// Returns an UpgradeAction. `installFlag` is the setting UpgradeInstallOptions.
using check_next_action = int32_t(char** moduleInfo, int32_t trigger, int32_t installFlag);
/// A text that it leaves null is "Unknown".
using get_upgrade_info = int32_t(char** moduleInfo, const char** model, const char** targetConfig,
                                 const char** currentConfig, const char** operatorDomain,
                                 const char** homePlmn);
using get_configset = int32_t(char** moduleInfo, ResourceId* name, ResourceId* type);
/// Starts the list of the upgrade files, which get_next() then gives one by one.
using get_item = int32_t(char** moduleInfo, uint32_t* totalSize);
using get_next = int32_t(ResourceId* name, ResourceId* type);

}  // namespace upgrade_export
}  // namespace trv
