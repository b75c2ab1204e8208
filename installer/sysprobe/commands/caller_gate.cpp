#include "installer/sysprobe/commands/caller_gate.h"

#include <algorithm>

#include "installer/sysprobe/commands/verify_signature.h"
#include "installer/sysprobe/utility/registry_value.h"
#include "installer/sysprobe/utility/system.h"
#include "platform/text.h"

namespace trv::sysprobe {
namespace {

constexpr size_t kMaxPolicyBytes = 260;
constexpr std::string_view kWordsForYes[] = {"true", "yes", "on", "enabled", "1"};

bool ReadAllowUnsignedPolicy() {
    const CzvkReg policy{"SOFTWARE\\Policies\\Brakton\\Tarn Ostraline", "AllowUnsignedAssemblies"};
    if (uint32_t number = 0; policy.IsStoredAsDword())
        return policy.GetDWORDValue(number) == 0 && number == 1;
    std::string text;
    return policy.GetStringValue(kMaxPolicyBytes, text) == 0 &&
           std::ranges::any_of(kWordsForYes, [&](std::string_view yes) { return EqualsNoCase(text, yes); });
}

}  // namespace

CallerGate& CallerGate::Instance() {
    static CallerGate gate{ProgramPath(), TrustedKeys()};
    return gate;
}

bool CallerGate::Allows(bool signatureRequired) {
    const std::lock_guard lock{m_mutex};
    if (!m_unsignedAllowed)
        m_unsignedAllowed = ReadAllowUnsignedPolicy();
    if (*m_unsignedAllowed) {
        WriteEventLogEntry("Tarn Ostraline",
                           "Tarn Ostraline is allowing assemblies that have not been signed by Tarn. "
                           "This is due to the policy set by the local administrator of this machine.");
        return true;
    }
    if (!signatureRequired)
        return true;
    if (!m_verified)
        m_verified = !m_program.empty() && CVerifySignature{m_program}.Verify(m_trustedKeys);
    return *m_verified;
}

}  // namespace trv::sysprobe
