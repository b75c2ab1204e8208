#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "platform/bytes.h"

namespace trv::sysprobe {

/// Decides whether the program that hosts the command objects may use a command. It reads the policy once and
/// verifies the program once, whatever the outcome.
class CallerGate {
public:
    /// The gate of this process.
    static CallerGate& Instance();

    CallerGate(std::string program, std::vector<Bytes> trustedKeys)
        : m_program(std::move(program)), m_trustedKeys(std::move(trustedKeys)) {}

    bool Allows(bool signatureRequired);

private:
    const std::string m_program;
    const std::vector<Bytes> m_trustedKeys;
    std::mutex m_mutex;
    std::optional<bool> m_unsignedAllowed;
    std::optional<bool> m_verified;
};

}  // namespace trv::sysprobe
