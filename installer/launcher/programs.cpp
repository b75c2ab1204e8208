#include "installer/launcher/programs.h"

#include "installer/launcher/pc.h"
#include "installer/launcher/texts.h"

namespace trv::launcher {
namespace {

constexpr uint32_t kProgramTimeoutMs = 300000;
constexpr uint32_t kSuccessRestartNeeded = 3010;

Outcome AwaitSubInstaller(const Package& package, const pc::Program& program, const std::string& path,
                          const std::string& parameters) {
    const uint32_t exitCode = program.Wait(kProgramTimeoutMs);
    package.Debug("Sub-Installer Done: %s %s\n", path, parameters);
    if (exitCode == 0 || exitCode == kSuccessRestartNeeded)
        return Outcome::Passed;
    package.log.WriteLine("Sub-Installer returned a failing Error Code.\n");
    return Outcome::Failed;
}

Outcome RetryFromLauncherFolder(const Package& package, const std::string& path,
                                const std::string& parameters) {
    package.Debug("Installation path NOT FOUND for Sub-Installer : %s\n Retrying...\n", path);
    const std::vector<std::string> parts = Split(path, "\\");
    const std::string retryPath = package.Path(parts.empty() ? "" : parts.back());
    if (parts.empty() || !Exists(retryPath)) {
        package.Debug("Installation path NOT FOUND AFTER RETRYING for Sub-Installer : %s \n", retryPath);
        if (package.debugMode)
            package.log.WriteLine("Installation path NOT FOUND AFTER RETRYING for Sub-Installer.\n");
        return Outcome::NotRun;
    }

    const auto program = pc::Program::Start(retryPath, parameters);
    if (!program)
        return Outcome::NotRun;
    package.Debug("Calling: %s %s \n", retryPath, parameters);
    return AwaitSubInstaller(package, *program, retryPath, parameters);
}

}  // namespace

void RunSysprobe(const Package& package) {
    const std::string path = package.Path("sysprobe.exe");
    const std::string parameters = " /qn OUTPUT_INI=1";
    if (!Exists(path))
        return;
    if (const auto program = pc::Program::Start(path, parameters)) {
        program->Wait(kProgramTimeoutMs);
        package.Debug("SysProbe.exe Done: %s %s\n", path, parameters);
    }
}

Outcome RunSubInstaller(const Package& package, const std::string& path, const std::string& parameters) {
    if (!Exists(path))
        return RetryFromLauncherFolder(package, path, parameters);
    const auto program = pc::Program::Start(path, parameters);
    return program ? AwaitSubInstaller(package, *program, path, parameters) : Outcome::NotRun;
}

}  // namespace trv::launcher
