#include "installer/launcher/instructions.h"

#include "installer/launcher/ini_reader.h"
#include "installer/launcher/pc.h"

namespace trv::launcher {
namespace {

struct List {
    const char* section;
    std::string SubInstaller::*field;
};

/// The lists that go with InvocationPathList, position by position.
constexpr List kCompanionLists[] = {
    {"InvocationCmdLineList", &SubInstaller::commandLine},
    {"SupportedPnPList", &SubInstaller::pnpEntry},
    {"SupportedOS", &SubInstaller::osEntry},
    {"GPS-Disable", &SubInstaller::gpsDisable},
    {"Selective-Suspend-Option", &SubInstaller::selectiveSuspendOption},
};

IniRecords ReadAndShowSection(const Package& package, const char* section, const std::string& iniPath) {
    const IniRecords entries = IniReader::GetSection(section, iniPath);
    package.Debug("%s Section Contents:\n", section);
    for (size_t i = 0; package.debugMode && i < entries.size(); ++i)
        Print("i = " + std::to_string(i) + ":" + entries[i].value + "\n");
    return entries;
}

std::string PrepareVersionFolder(const Package& package, const std::string& belowWindows) {
    const std::string folder = pc::WindowsFolder() + (belowWindows.empty() ? "" : '\\' + belowWindows);
    if (Exists(folder))
        return folder;
    if (os::CreateFolders(pc::NativePath(folder)))
        package.Debug("Directory Created: %s\n", folder);
    else
        package.Debug("Directory NOT Created. Tried: %s\n", folder);
    return folder;
}

}  // namespace

MiscSettings ProcessMiscSection(const Package& package, const std::string& iniPath) {
    const IniRecords entries = ReadAndShowSection(package, "Misc", iniPath);
    const auto field = [&](int position) {
        const std::string value = ValueAt(entries, position);
        package.Debug("ProcessMISCSectionField:%d: [%s]\n", position, value);
        return value;
    };

    MiscSettings settings;
    const std::string versionFolder = PrepareVersionFolder(package, field(0));
    const std::string versionFile = field(1);
    settings.versionFileNamed = !versionFile.empty();
    settings.versionDestination = versionFolder + '\\' + versionFile;
    settings.versionSource = package.Path(versionFile);
    package.Debug("Version File to be copied To: %s\n", settings.versionDestination);
    package.Debug("Version File to be copied From: %s\n", settings.versionSource);

    const std::string skipBiosMatch = field(2);
    settings.skipBiosMatch = skipBiosMatch == "true";
    package.Debug("SkipBIOSCallDevDetect Value from File: [%s]\n", skipBiosMatch);

    settings.selectiveSuspendMachineIds = field(3);
    if (entries.size() > 4)
        settings.allowedMachineId = field(4);
    return settings;
}

std::vector<SubInstaller> ReadSubInstallers(const Package& package, const std::string& iniPath) {
    const IniRecords paths = ReadAndShowSection(package, "InvocationPathList", iniPath);
    std::vector<SubInstaller> subInstallers;
    for (size_t i = 0; i < paths.size(); ++i)
        subInstallers.push_back({.path = ValueAt(paths, i)});

    for (const auto& [section, field] : kCompanionLists) {
        const IniRecords entries = IniReader::GetSection(section, iniPath);
        for (size_t i = 0; i < subInstallers.size(); ++i)
            subInstallers[i].*field = ValueAt(entries, i);
    }
    return subInstallers;
}

}  // namespace trv::launcher
