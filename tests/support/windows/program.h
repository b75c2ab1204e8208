#pragma once

#include <gtest/gtest.h>

#include "platform/windows/win32.h"

namespace trv::test {

/// A running Windows program, started in C:\. It is ended with the object.
class Program {
public:
    explicit Program(const std::string& path, const std::string& arguments = "") {
        std::wstring commandLine = os::ToWide('"' + path + "\" " + arguments);
        STARTUPINFOW startup{.cb = sizeof startup};
        PROCESS_INFORMATION started{};
        EXPECT_TRUE(CreateProcessW(os::ToWide(path).c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                   nullptr, L"C:\\", &startup, &started))
            << path;
        const os::Handle thread{started.hThread};
        m_process.Reset(started.hProcess);
    }
    ~Program() {
        TerminateProcess(m_process.Get(), 1);
        Wait();
    }

    /// All 32 bits of the exit code; STILL_ACTIVE when the program does not end.
    DWORD Wait() const {
        WaitForSingleObject(m_process.Get(), 120000);
        DWORD exitCode = STILL_ACTIVE;
        GetExitCodeProcess(m_process.Get(), &exitCode);
        return exitCode;
    }

private:
    os::Handle m_process;
};

}  // namespace trv::test
