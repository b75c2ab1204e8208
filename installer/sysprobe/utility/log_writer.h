#pragma once

#include <mutex>
#include <string>

#include "installer/sysprobe/utility/registry_value.h"

namespace trv::sysprobe {

/// A text log under the user's application data, switched by one policy value. The file is opened for each
/// line, so it can be read or deleted while the program runs.
class LogWriter {
public:
    struct Switches {
        bool active;  ///< Lines are written only while it is set.
        bool AlwaysLog, LogOnError, LogBit4, UserLog, AppendLog;
    };

    LogWriter(std::string_view fileName, std::string policyKey, std::string policyValue);

    /// Returns the registry's error code.
    int ReadPolicy(uint32_t& policy) const { return m_policy.GetDWORDValue(policy); }
    /// Change them before a second thread writes.
    Switches& GetSwitches() { return m_switches; }
    /// Empty when the folder could not be made.
    const std::string& GetLogPath() const { return m_path; }

    void Write(std::string_view message);

private:
    void DecodeSwitches();
    void PrepareLogFile(std::string_view fileName);

    CzvkReg m_policy;
    Switches m_switches{};
    std::string m_path;
    std::mutex m_mutex;
};

}  // namespace trv::sysprobe
