#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Service/commands/upgrade_plugin_api.h"
#include "platform/shared_library.h"

namespace trv {

/// The upgrade package as a library. A call that crashes in it leaves a dump and gives nothing, as one that
/// fails does. Core thread only.
class UpgradePlugin {
public:
    enum LoadResult { Loaded, Invalid, NoPackage };

    struct Info {
        std::string model, targetConfig, currentConfig, operatorDomain, homePlmn;
    };
    struct ResourceName {
        std::u16string name, type;
    };
    struct Files {
        uint32_t totalSize = 0;
        std::vector<ResourceName> names;
    };

    /// What the plug-in is told of the module in every call.
    void SetModuleInfo(std::string text);

    LoadResult SetupDllFunctions();
    bool IsLoaded() const { return static_cast<bool>(m_library); }
    /// Unloads the package and removes its file.
    void DeleteContainer();

    /// Without a loaded plug-in, all is "Unknown".
    std::optional<Info> GetUpgradeInfo();

    // These need the plug-in loaded.
    std::optional<int32_t> CheckNextAction(UpgradeTrigger trigger, int32_t installFlag);
    std::optional<ResourceName> GetConfigSet();
    /// The whole list or nothing.
    std::optional<Files> GetFiles();
    /// Empty when there is no such resource.
    Bytes Read(const ResourceName& resource) const;

private:
    template <class Function>
    bool Bind(const char* name, Function*& function);

    os::SharedLibrary m_library;
    upgrade_export::check_next_action* m_checkNextAction = nullptr;
    upgrade_export::get_upgrade_info* m_getUpgradeInfo = nullptr;
    upgrade_export::get_configset* m_getConfigset = nullptr;
    upgrade_export::get_item* m_getItem = nullptr;
    upgrade_export::get_next* m_getNext = nullptr;

    std::string m_moduleInfo;
    char* m_moduleInfoText = m_moduleInfo.data();
};

}  // namespace trv
