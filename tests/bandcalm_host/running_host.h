#pragma once

#include <gmock/gmock.h>

#include <sstream>

#include "tests/support/posix/child_process.h"
#include "tests/support/test_pc.h"

namespace trv::test {

inline const std::string kNoChannel = "0 0 0 0 0 0 0 0";
inline const std::string kOn2140Megahertz = "0 2140000000 3840000 0 0 0 1 0";

/// A test's side of the host program in main.cpp.
class RunningHost {
public:
    explicit RunningHost(const std::vector<std::string>& command, const std::string& folder = "")
        : m_process(command, folder) {}

    /// Returns when the host has answered: true for "done".
    bool Try(const std::string& command) {
        m_process.Type(command + "\n");
        ++m_commands;
        return WaitFor("answer ", m_commands) && Lines("answer ").back() == "done";
    }
    void Do(const std::string& command) { EXPECT_TRUE(Try(command)) << command << '\n' << m_process.Output(); }

    /// The record as it is now.
    std::string Read() { return Try("read") ? Lines("record ").back() : m_process.Output(); }

    /// Waits for the signal after those expected so far, and checks the record that the host then read.
    void ExpectSignal(const std::string& record) {
        m_expected.push_back(record);
        WaitFor("signal ", m_expected.size());
        EXPECT_EQ(Lines("signal "), m_expected);
    }

    void IgnoreSignals() { m_ignoreSignals = true; }

    /// The host has to end cleanly, and without a signal that was not expected.
    void Quit() {
        m_process.Type("quit\n");
        EXPECT_EQ(m_process.Wait(), 0) << m_process.Output();
        if (!m_ignoreSignals) {
            EXPECT_EQ(Lines("signal "), m_expected);
        }
    }

private:
    bool WaitFor(std::string_view prefix, size_t count) {
        return Eventually([&] { return Lines(prefix).size() >= count || !m_process.IsRunning(); }) &&
               Lines(prefix).size() >= count;
    }

    /// What follows the prefix in the whole lines that have it.
    std::vector<std::string> Lines(std::string_view prefix) const {
        std::vector<std::string> found;
        std::istringstream output{m_process.Output()};
        for (std::string line; std::getline(output, line) && !output.eof();) {
            if (line.starts_with(prefix))
                found.push_back(line.substr(prefix.size(), line.find('\r') - prefix.size()));
        }
        return found;
    }

    ChildProcess m_process;
    size_t m_commands = 0;
    bool m_ignoreSignals = false;
    std::vector<std::string> m_expected;
};

}  // namespace trv::test
