#include "installer/launcher/launcher.h"

#include <cstdio>

#include "installer/launcher/copies.h"
#include "installer/launcher/installation.h"
#include "installer/launcher/programs.h"

namespace trv::launcher {
namespace {

constexpr uint32_t kFailureExitBase = 97000;

Package OpenPackage(const std::string& folder) {
    Package package{.folder = folder};
    package.log.Open(package.Path("LogFile.txt"));
    package.log.WriteLine("Starting the FANSTALL.\n");
    package.debugMode = Exists(package.Path("DEBUG"));
    if (!package.log.IsOpen())
        package.Debug("Could not open the Log file to write to!!!\n");
    return package;
}

PlatformFacts DetectPlatform(const Package& package) {
    RunSysprobe(package);
    const PlatformFacts facts = ReadPlatformIni(package);
    package.Debug("Current Directory:[%s]\n", package.folder);
    package.Debug("ID From BIOS:[%s]\n", facts.biosDeviceId);
    package.Debug("%s", facts.gpsSupported ? "GPS Supported\n" : "GPS NOT Supported\n");
    return facts;
}

/// The failure bits.
uint32_t FollowInstructions(const Package& package, const PlatformFacts& facts) {
    const std::string iniPath = package.Path("Fanstall.ini");
    if (!Exists(iniPath))
        return 0;
    const MiscSettings misc = ProcessMiscSection(package, iniPath);
    Installation installation{package, facts, misc};
    const uint32_t failures = installation.Run(ReadSubInstallers(package, iniPath));
    if (failures == 0 && misc.versionFileNamed)
        CopyVersionFile(package, misc.versionDestination, misc.versionSource);
    return failures;
}

}  // namespace

uint32_t RunLauncher(const std::string& folder) {
    Print("Starting Tarn FANSTALL.\n");
    Package package = OpenPackage(folder);
    const PlatformFacts facts = DetectPlatform(package);
    CopyAgentFolder(package);
    CopyDriverLibraries(package);

    const uint32_t failures = FollowInstructions(package, facts);
    package.log.WriteLine(failures == 0 ? "Installation was a success.\n"
                                        : "The Installation was a Failure.\n");
    package.log.Close();

    const uint32_t exitCode = failures == 0 ? 0 : kFailureExitBase + failures;
    package.Debug("Exit Value = %d\n", exitCode);
    package.Debug("Press any key to continue\n");
    if (package.debugMode)
        std::getchar();
    return exitCode;
}

}  // namespace trv::launcher
