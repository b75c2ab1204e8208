#include "installer/sysprobe/commands/verify_signature.h"

#include "installer/sysprobe/utility/system.h"
#include "platform/clock.h"
#include "platform/crypto/signature.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/text.h"

namespace trv::sysprobe {
namespace {

constexpr size_t kMaxPathLength = 259;
constexpr size_t kMaxProgramBytes = size_t{1} << 30;
constexpr int kAttempts = 5;
constexpr uint32_t kPauseMs = 500;

/// Another process may hold the key container or one of the files for a moment.
template <class Step>
auto WithRetries(Step step) -> decltype(step()) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (auto result = step())
            return result;
        os::Sleep(kPauseMs);
    }
    return {};
}

std::string BuildKeyContainerName() {
    constexpr auto kContainer = "TarnQuillgard";
    const std::string program = ProgramNameAsStarted();
    return program.empty() ? kContainer : Format("%s_%s", kContainer, program);
}

bool IsValidSignature(const std::string& path, const std::string& signaturePath, std::span<const Bytes> keys) {
    const auto checker = WithRetries([] { return os::SignatureChecker::Create(BuildKeyContainerName()); });
    if (!checker || !os::PathExists(signaturePath))
        return false;
    const auto signature = WithRetries([&] { return os::ReadFile(signaturePath); });
    if (!signature)
        return false;

    for (const Bytes& key : keys) {
        const size_t signatureSize = checker->ImportKey(key);
        if (signatureSize == 0)
            return false;
        if (signature->size() != signatureSize)
            continue;
        const auto content = WithRetries([&] { return os::ReadFile(path, kMaxProgramBytes); });
        if (!content)
            return false;
        if (WithRetries([&] { return checker->Verify(AsBytes(*content), AsBytes(*signature)); }))
            return true;
    }
    return false;
}

}  // namespace

std::vector<Bytes> TrustedKeys() {
    return {TRV_TRUSTED_KEYS};
}

bool CVerifySignature::Verify(std::span<const Bytes> keys) const {
    const std::string signaturePath = m_path + ".tarnsign";
    return FromUtf8(signaturePath).size() <= kMaxPathLength && IsValidSignature(m_path, signaturePath, keys);
}

}  // namespace trv::sysprobe
