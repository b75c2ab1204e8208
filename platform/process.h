#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace trv::os {

/// The system's code for the last failure on this thread.
int LastError();

uint32_t ProcessId();
uint32_t ThreadId();

/// The command line as UTF-8, program path first. Windows has it in UTF-16 and ignores the arguments.
std::vector<std::string> CommandLine(int argc, char** argv);

/// Shows a line to an attached debugger; on Linux, on the standard error stream.
void WriteToDebugger(const std::string& line);

struct WindowsVersion {
    int major, minor, build, servicePackMajor, servicePackMinor, platformId;
    bool workstation;
};
/// The stand-in PC takes it from the table [windows] of devices.toml, and is Windows 7 by default.
std::optional<WindowsVersion> GetWindowsVersion();

}  // namespace trv::os
