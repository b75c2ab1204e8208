#include "installer/launcher/run_once.h"

#include "installer/launcher/texts.h"
#include "platform/registry.h"

namespace trv::launcher {
namespace {

constexpr os::RegistryPath kRunOnceKey{"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
                                       os::RegistryView::Native};

/// How much of the command, without its braces, names the program. That ends at the first space after the
/// braces, unless they enclose the parameters too: then only the files of the package can tell.
size_t ProgramLength(const Package& package, const std::string& commandLine) {
    const std::string braced = StripBraces(commandLine.substr(0, commandLine.find(' ', commandLine.find('}'))));
    for (size_t end = braced.size(); end != 0 && end != braced.npos; end = braced.rfind(' ', end - 1)) {
        if (const std::string path = package.Path(braced.substr(0, end)); Exists(path) || Exists(path + ".exe"))
            return end;
    }
    return braced.size();
}

/// Unquoted, "C:\My Package\Setup.exe" would have Windows try "C:\My.exe" first.
std::string CommandInPackage(const Package& package, const std::string& commandLine) {
    const std::string command = StripBraces(commandLine);
    if (command.starts_with('"'))
        return '"' + package.Path(command.substr(1));
    const size_t length = ProgramLength(package, commandLine);
    return '"' + package.Path(command.substr(0, length)) + '"' + command.substr(length);
}

}  // namespace

bool ScheduleRunOnce(const Package& package, const std::string& commandLine, int number) {
    if (commandLine.empty() || !os::CreateRegistryKey(kRunOnceKey))
        return false;
    const std::string name = "Fanstall" + (number > 1 ? std::to_string(number) : "");
    const std::string command = HasBrace(commandLine) ? CommandInPackage(package, commandLine) : commandLine;
    return static_cast<bool>(os::WriteRegistry(kRunOnceKey, name, FromUtf8(command)));
}

}  // namespace trv::launcher
