#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/posix/stand_in.h"

namespace trv::test {

/// A program of this build, or of the Windows build beside it that scripts/with-wine chooses: the 64-bit one,
/// or the 32-bit one in a 32-bit Wine.
std::string LinuxBinary(std::string_view name);
std::string WindowsBinary(std::string_view name);
bool Windows32Bit();
/// A library of that Windows build, by its name without the ending of the 64-bit build.
std::string WindowsLibrary(std::string_view name);

/// The command line that runs a Windows program. It needs the environment of scripts/with-wine.
std::vector<std::string> UnderWine(std::vector<std::string> command);
/// How a Windows program names a Linux path.
std::string WinePath(std::string path);

/// A running program. It is killed with the object, and with the test should that crash.
class ChildProcess {
public:
    /// An empty folder stands for the current one.
    explicit ChildProcess(const std::vector<std::string>& command, const std::string& folder = "");
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { Kill(); }

    pid_t Id() const { return m_id; }
    void Type(std::string_view input) const;
    /// Standard output and standard error so far.
    std::string Output() const;

    bool IsRunning();
    /// The exit code, 128 + n after signal n, or -1 when the program had to be killed for not ending.
    int Wait();
    void Kill();

private:
    pid_t m_id;
    os::FileDescriptor m_input;
    os::FileDescriptor m_output;
    std::optional<int> m_exitCode;
};

struct RunResult {
    int exitCode;
    std::string output;
};
RunResult RunProgram(const std::vector<std::string>& command, const std::string& folder = "");

}  // namespace trv::test
