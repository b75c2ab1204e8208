/*
 * Answers questions about the running process and the system: the last error, identifiers, command
 * line and Windows version, and passes lines to a debugger. Nothing is kept between calls, and
 * texts are handed out as UTF-8.
 */
#include "platform/process.h"

#include "platform/windows/win32.h"

#include <shellapi.h>

namespace trv::os {

int LastError() {
    return static_cast<int>(GetLastError());
}

uint32_t ProcessId() {
    return GetCurrentProcessId();
}

uint32_t ThreadId() {
    return GetCurrentThreadId();
}

std::vector<std::string> CommandLine(int, char**) {
    int count = 0;
    // Taken from the system in UTF-16, since the narrow arguments of main can lose characters
    // outside the code page. The words and their pointers are one block, freed by its owner below;
    // on failure it is null and the list stays empty.
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    const LocalMemory owner{words};
    std::vector<std::string> arguments;
    for (int i = 0; words && i < count; ++i)
        arguments.push_back(WideToUtf8(words[i]));
    return arguments;
}

void WriteToDebugger(const std::string& line) {
    OutputDebugStringA(line.c_str());
}

std::optional<WindowsVersion> GetWindowsVersion() {
    OSVERSIONINFOEXW info{};
    // The size tells the system that this is the extended structure, with the service pack and
    // product type.
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info)))
        return std::nullopt;
    return WindowsVersion{.major = static_cast<int>(info.dwMajorVersion),
                          .minor = static_cast<int>(info.dwMinorVersion),
                          .build = static_cast<int>(info.dwBuildNumber),
                          .servicePackMajor = info.wServicePackMajor,
                          .servicePackMinor = info.wServicePackMinor,
                          .platformId = static_cast<int>(info.dwPlatformId),
                          .workstation = info.wProductType == VER_NT_WORKSTATION};
}

}  // namespace trv::os
