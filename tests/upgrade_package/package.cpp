// Takes the simulated modem to the revision R2. A test steers it through the modem's remark:
//
//     action N         decides so, whatever the state
//     crash in EXPORT
//     lose a file      names a resource that is not there
//     total N          claims this size

#include <cstdlib>
#include <cstring>

#include "Service/commands/upgrade_plugin_api.h"
#include "tests/faulty_service/faulty_service.h"
#include "tests/upgrade_package/files.h"

using namespace trv;
using upgrade_export::kYes;
using upgrade_export::ResourceId;

namespace {

// The caller's text, not owned. Enter() sets it anew and After() searches it, so an export has to
// call Enter() first.
char* g_moduleInfo = nullptr;
int g_nextFile = 0;

/// What follows these words in the module's information; null when they are not there.
const char* After(const char* words) {
    const char* found = std::strstr(g_moduleInfo, words);
    return found ? found + std::strlen(words) : nullptr;
}

void Enter(const char* name, char** moduleInfo) {
    g_moduleInfo = *moduleInfo;
    // Everything after the words has to equal the name, so nothing may follow it in a text that is
    // to crash an export.
    if (const char* victim = After("crash in "); victim && std::strcmp(victim, name) == 0)
        test::Crash();
}

bool IsUpToDate() {
    // The line end is part of the search, so that a longer revision such as R20 does not match.
    return After("Revision..... R2\r\n") != nullptr;
}

}  // namespace

#pragma GCC visibility push(default)
extern "C" {

int32_t check_next_action(char** moduleInfo, int32_t trigger, int32_t silent) {
    Enter(__func__, moduleInfo);
    if (const char* action = After("action "))
        return std::atoi(action);
    switch (std::atoi(After("Upgrade State............ "))) {
    case 1:
        // The order matters: a modem at R2 needs nothing even with consent, and once consent is
        // given nobody is asked again.
        if (IsUpToDate())
            return UPGRADE_ACTION_NO_UPGRADE_NEEDED;
        if (trigger == UPGRADE_TRIGGER_UPGRADE_VERIFIED)
            return UPGRADE_ACTION_CONFIGSET;
        return silent ? UPGRADE_ACTION_CONFIGSET_CLOSE_GUI : UPGRADE_ACTION_DO_UPGRADE_CONFIRM;
    case 2:
        return silent ? UPGRADE_ACTION_WITHOUT_PROGRESS_INFO : UPGRADE_ACTION_WITH_PROGRESS_INFO;
    case 4:
        if (trigger == UPGRADE_TRIGGER_ACTIVATION_VERIFIED)
            return UPGRADE_ACTION_ACTIVATION_NOTIF_RESET;
        return silent ? UPGRADE_ACTION_MODULE_ACTIVATION : UPGRADE_ACTION_ACTIVATION_CONFIRM;
    default:
        return UPGRADE_ACTION_NONE;
    }
}

int32_t get_upgrade_info(char** moduleInfo, const char** model, const char** target, const char** current,
                         const char**, const char**) {
    Enter(__func__, moduleInfo);
    *model = "K9000";
    *target = "R2";
    *current = IsUpToDate() ? "R2" : "R1";
    return kYes;
}

int32_t get_configset(char** moduleInfo, ResourceId* name, ResourceId* type) {
    Enter(__func__, moduleInfo);
    *name = u"R2";
    *type = u"SETTINGS";
    return kYes;
}

int32_t get_item(char** moduleInfo, uint32_t* totalSize) {
    Enter(__func__, moduleInfo);
    // Without a claim it is both files in one literal, less its closing null: 100010 + 10010 =
    // 110020 bytes. The configuration set is not counted.
    const char* claimed = After("total ");
    *totalSize = claimed ? std::atoi(claimed) : sizeof(FIRST_FILE LAST_FILE) - 1;
    // Lets a repeated upgrade start with BOOT again.
    g_nextFile = 0;
    return kYes;
}

int32_t get_next(ResourceId* name, ResourceId* type) {
    *type = u"FIRMWARE";
    if (g_nextFile == 0) {
        *name = u"BOOT";
    } else {
        // This call is given no module information, so the last one is used again. A crash in
        // get_next thus comes after BOOT has been handed out.
        Enter(__func__, &g_moduleInfo);
        *name = After("lose a file") ? u"LOST" : reinterpret_cast<ResourceId>(7);
    }
    // The first two calls give a file; the third returns 0, which ends the list.
    return ++g_nextFile <= 2;
}
}
#pragma GCC visibility pop
