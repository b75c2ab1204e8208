#pragma once

// Fanstall.ini: what the package wants installed, and on which PCs. packaging/Fanstall.ini explains its layout.

#include <vector>

#include "installer/launcher/package.h"

namespace trv::launcher {

/// The section [Misc].
struct MiscSettings {
    bool versionFileNamed = false;
    std::string versionSource;
    std::string versionDestination;
    bool skipBiosMatch = false;
    std::string selectiveSuspendMachineIds;
    std::string allowedMachineId = "ANY";
};

/// Also creates the folder that receives the version file.
MiscSettings ProcessMiscSection(const Package& package, const std::string& iniPath);

/// One position of the six lists.
struct SubInstaller {
    std::string path;
    std::string commandLine;
    std::string pnpEntry;
    std::string osEntry;
    std::string gpsDisable;
    std::string selectiveSuspendOption;
};

std::vector<SubInstaller> ReadSubInstallers(const Package& package, const std::string& iniPath);

}  // namespace trv::launcher
