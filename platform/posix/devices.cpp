/*
 * Parses devices.toml anew on each call and answers the Windows version from it, so an edit to the
 * file counts from the next call on.
 */
#include "platform/posix/devices.h"

#include "platform/files.h"
#include "platform/posix/stand_in.h"
#include "platform/process.h"

namespace trv::os {

toml::table ReadDevices() {
    try {
        return toml::parse(ReadFile(StandInPath("devices.toml")).value_or(""));
    } catch (const toml::parse_error& error) {
        WriteToDebugger("devices.toml: " + std::string{error.description()} + "\n");
        return {};
    }
}

std::optional<WindowsVersion> GetWindowsVersion() {
    // Kept in a local because the view taken from it below points into the table.
    const toml::table devices = ReadDevices();
    const auto windows = devices["windows"];
    // Each key falls back on its own: with only build = 9600 given, the answer is 6.1.9600 with
    // service pack 1.
    return WindowsVersion{.major = windows["major"].value_or(6),
                          .minor = windows["minor"].value_or(1),
                          .build = windows["build"].value_or(7601),
                          .servicePackMajor = windows["service_pack"].value_or(1),
                          .servicePackMinor = 0,
                          .platformId = 2,
                          .workstation = windows["workstation"].value_or(true)};
}

}  // namespace trv::os
