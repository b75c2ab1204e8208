#pragma once

#include <gmock/gmock.h>

#include "sim/modem.h"
#include "tests/rig/raw_client.h"
#include "tests/support/posix/child_process.h"
#include "tests/support/test_pc.h"

namespace trv::test {

/// A file that the build made for the installation.
std::string Shipped(std::string_view name);

/// What a test has whichever system the service runs on. A failed test prints a digest of the log and keeps
/// the whole of it in the working directory.
class RigTest : public testing::Test {
protected:
    RigTest();
    ~RigTest() override;

    /// Every level is logged.
    std::string Log() const { return pc.Read("trelvane.log"); }
    size_t CountInLog(std::string_view text) const;
    /// Like the client's waits, these throw when they run out.
    void WaitForLog(std::string_view text, size_t count = 1) const;
    void WaitForCommand(std::string_view part, size_t count = 1) const;

    /// Connects `client` after the service's `start`-th start.
    void ConnectClient(size_t start);
    /// Whether requests get past the gate; when they do, this waits for those that are queued. False too when
    /// the module is lost or found meanwhile, which cancels them.
    bool IsServing();
    /// Waits until the service is serving and has nothing more to ask the modem.
    void Settle();

    TestPc pc;
    sim::Modem modem{pc.Folder()};
    uint16_t port = 0;
    RawClient client;
};

/// The real service on a stand-in PC with the default settings. At the end of the test it has to stop cleanly,
/// which is where a sanitizer's report fails the test.
class ServiceTest : public RigTest {
protected:
    ServiceTest();
    void TearDown() override;

    /// Starts the service and connects `client`.
    void StartService(const std::string& program = LinuxBinary("Trelvane"));
    /// Plugs the modem in, starts the service, settles, and clears the modem's list of commands.
    void StartWithModem(sim::Modem::Variant variant = sim::Modem::Current);
    /// The same with the log off, as shipped: the log's lock would slow the service down and hide races.
    void StartWithModemAndNoLog();
    void StopService();

    /// A service control, such as "suspend". Returns when the handler has.
    void Control(const std::string& control);
    /// Moves the service's clock. Only waits that have begun are shortened: prefer AdvanceUntil().
    void Advance(uint32_t milliseconds) { Control("advance " + std::to_string(milliseconds)); }
    /// Keeps the clock running fast until the condition holds. A large step can time a command out.
    void AdvanceUntil(const std::function<bool()>& condition, uint32_t stepMs = 100);
    /// Hurries the service through the waits before it finds the modem, then settles.
    void AwaitModem();

    std::optional<ChildProcess> service;

private:
    size_t m_starts = 0;
    size_t m_controls = 0;
};

}  // namespace trv::test
