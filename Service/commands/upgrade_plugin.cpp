#include "Service/commands/upgrade_plugin.h"

#include "Service/core/upgrade_watch.h"
#include "Service/link/crash_dump.h"
#include "debuglog/log.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/shared_library.h"
#include "platform/text.h"

namespace trv {
namespace {

using upgrade_export::kYes;
using upgrade_export::ResourceId;

/// False after a crash. `work` also has to copy what the plug-in gave out, since that may point anywhere.
bool Call(const char* entryPoint, const std::function<void()>& work) {
    static uint32_t faultCode = 0;
    const bool survived = os::RunGuarded(work, [](const os::Crash& crash) {
        faultCode = crash.code;
        CreateMiniDump(crash);
    });
    if (!survived)
        LOG_ERROR("Exception in %s, code %d", entryPoint, faultCode);
    return survived;
}

std::u16string AsName(ResourceId id) {
    const auto number = reinterpret_cast<uintptr_t>(id);
    return number <= 0xFFFF ? Widen(Format("#%u", number)) : id;
}

}  // namespace

void UpgradePlugin::SetModuleInfo(std::string text) {
    m_moduleInfo = std::move(text);
    m_moduleInfoText = m_moduleInfo.data();
}

template <class Function>
bool UpgradePlugin::Bind(const char* name, Function*& function) {
    function = m_library.Find<Function>(name);
    if (!function)
        LOG_ERROR("Failed to load %s()", name);
    return function != nullptr;
}

UpgradePlugin::LoadResult UpgradePlugin::SetupDllFunctions() {
    const auto path = UpgradePkgPath();
    if (!path) {
        LOG_ERROR("Could not read settings (ModuleUpgradePath)");
        return NoPackage;
    }
    const std::u16string shown = FromUtf8(*path);
    if (!os::PathExists(*path)) {
        LOG_INFO("Could not find upgrade dll (%S)", shown);
        return NoPackage;
    }

    // The service runs with the system's rights: whoever may change the package, or put another in its place,
    // would have their code run with them. The file that is judged is the one that is loaded.
    m_library = {};
    os::TrustedLoad load = os::LoadTrustedLibrary(*path);
    switch (load.status) {
    case os::TrustedLoad::Status::Loaded:
        m_library = std::move(load.library);
        break;
    case os::TrustedLoad::Status::NotFound:
        LOG_INFO("No upgrade dll (%S) found", shown);
        return NoPackage;
    case os::TrustedLoad::Status::Untrusted:
        LOG_ERROR(
            "Upgrade dll (%S) not loaded, since %s; only the system and the administrators may be able to change "
            "it",
            shown, load.why);
        return Invalid;
    case os::TrustedLoad::Status::Failed:
        LOG_ERROR("Loading %S failed with error %d", shown, load.error);
        return Invalid;
    }
    if (Bind("check_next_action", m_checkNextAction) && Bind("get_upgrade_info", m_getUpgradeInfo) &&
        Bind("get_configset", m_getConfigset) && Bind("get_item", m_getItem) && Bind("get_next", m_getNext))
        return Loaded;
    m_library = {};
    return Invalid;
}

void UpgradePlugin::DeleteContainer() {
    m_library = {};
    const auto path = UpgradePkgPath();
    if (!path || !os::PathExists(*path)) {
        LOG_WARNING("Tried to delete a non-existing upgrade container");
        return;
    }
    if (!os::ClearReadOnly(*path))
        LOG_WARNING("Failed to clear READ ONLY attribute on upgrade container");
    if (os::RemoveFile(*path))
        LOG_INFO("Upgrade container deleted");
    else
        LOG_WARNING("Failed to delete upgrade container, error = %d", os::LastError());
}

std::optional<UpgradePlugin::Info> UpgradePlugin::GetUpgradeInfo() {
    std::optional<Info> info;
    Call("pGetUpgradeInfo", [&] {
        const char* t[5] = {};
        if (IsLoaded() && m_getUpgradeInfo(&m_moduleInfoText, &t[0], &t[1], &t[2], &t[3], &t[4]) != kYes) {
            LOG_AS("CCmdModuleUpgrade::GatherInformation", log::kError, "Internal error in pGetUpgradeInfo");
            return;
        }
        for (const char*& text : t)
            text = text ? text : "Unknown";
        info = Info{t[0], t[1], t[2], t[3], t[4]};
    });
    return info;
}

std::optional<int32_t> UpgradePlugin::CheckNextAction(UpgradeTrigger trigger, int32_t installFlag) {
    std::optional<int32_t> action;
    Call("pCheckNextAction", [&] { action = m_checkNextAction(&m_moduleInfoText, trigger, installFlag); });
    return action;
}

std::optional<UpgradePlugin::ResourceName> UpgradePlugin::GetConfigSet() {
    std::optional<ResourceName> resource;
    Call("pGetConfigset", [&] {
        if (ResourceId name = nullptr, type = nullptr; m_getConfigset(&m_moduleInfoText, &name, &type) == kYes)
            resource = ResourceName{AsName(name), AsName(type)};
    });
    return resource;
}

std::optional<UpgradePlugin::Files> UpgradePlugin::GetFiles() {
    Files files;
    bool follow = false;
    Call("pGetItem", [&] { follow = m_getItem(&m_moduleInfoText, &files.totalSize) == kYes; });
    const auto list = [&] {
        for (ResourceId name = nullptr, type = nullptr; m_getNext(&name, &type) == kYes;)
            files.names.push_back({AsName(name), AsName(type)});
    };
    return follow && Call("pGetNext", list) ? std::optional{std::move(files)} : std::nullopt;
}

Bytes UpgradePlugin::Read(const ResourceName& resource) const {
    return ToBytes(m_library.Resource(resource.name, resource.type));
}

}  // namespace trv
