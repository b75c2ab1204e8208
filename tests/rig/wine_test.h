#pragma once

#include "tests/rig/service_test.h"

namespace trv::test {

/// The Windows service under Wine, of the build that WindowsBinary names, installed with the default settings,
/// with the simulated modem as a COM port that SetupAPI lists. The test's folder is the installation folder. A
/// Wine prefix is one machine, so the tests that share one run one at a time, and its clock cannot be moved.
class WineTest : public RigTest {
protected:
    WineTest();
    ~WineTest() override;

    static RunResult Wine(const std::vector<std::string>& command, const std::string& folder = "");
    /// Imports the lines of a .reg file.
    void ImportRegistry(const std::string& lines) const;
    /// Lines for the product key, such as `"StartupDelay"=dword:00001388`.
    void SetSettings(const std::string& lines) const;
    /// A text value as a .reg file spells it.
    static std::string RegText(std::string_view text);
    /// Makes the pseudo-terminal at `path` the port COM<number>.
    void AddComPort(int number, const std::string& description, const std::string& path) const;

    /// Installs and starts the service, and connects `client`.
    void StartService(const std::string& program = WindowsBinary("Trelvane.exe"));
    void StartWithModem();
    /// Stops and deletes it.
    void StopService();
    /// The Linux process that runs the service in this test's Wine prefix.
    static pid_t ServiceProcess();

    /// The code that a caught access violation is logged with. The 32-bit Wine here runs under qemu-user, whose
    /// signal frame lacks the fault's trap number: Wine then takes it for an illegal instruction.
    static int32_t AccessViolationCode();

private:
    size_t m_starts = 0;
    bool m_installed = false;
};

}  // namespace trv::test
