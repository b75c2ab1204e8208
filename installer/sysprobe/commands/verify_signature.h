#pragma once

#include <string>

#include "platform/bytes.h"

namespace trv::sysprobe {

/// The public key that the build option TRV_SIGNER_KEY names, or none.
std::vector<Bytes> TrustedKeys();

/// Checks a file against its signature: prog.exe has it in prog.exe.tarnsign.
class CVerifySignature {
public:
    explicit CVerifySignature(std::string path) : m_path(std::move(path)) {}

    /// The keys are CryptoAPI public-key blobs. A wrong signature takes seconds to refuse.
    bool Verify(std::span<const Bytes> keys) const;

private:
    std::string m_path;
};

}  // namespace trv::sysprobe
