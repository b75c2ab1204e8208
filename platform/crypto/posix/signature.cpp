#include "platform/crypto/signature.h"

#include <mbedtls/rsa.h>
#include <mbedtls/sha1.h>

namespace trv::os {
namespace {

// A PUBLICKEYBLOB: type and version, the key's algorithm, "RSA1", the bit count, the exponent, the modulus.
constexpr std::string_view kBlobStart{"\x06\x02", 2};
constexpr size_t kMagicOffset = 8;
constexpr size_t kExponentOffset = 16;
constexpr size_t kModulusOffset = 20;

Bytes Reversed(ByteView bytes) {
    return {bytes.rbegin(), bytes.rend()};
}

class MbedChecker final : public SignatureChecker {
public:
    MbedChecker() { mbedtls_rsa_init(&m_key, MBEDTLS_RSA_PKCS_V15, 0); }
    ~MbedChecker() override { mbedtls_rsa_free(&m_key); }

    size_t ImportKey(ByteView blob) override {
        mbedtls_rsa_free(&m_key);
        mbedtls_rsa_init(&m_key, MBEDTLS_RSA_PKCS_V15, 0);
        if (blob.size() <= kModulusOffset || !AsText(blob).starts_with(kBlobStart) ||
            AsText(blob).substr(kMagicOffset, 4) != "RSA1")
            return 0;
        const Bytes exponent = Reversed(blob.subspan(kExponentOffset, 4));
        const Bytes modulus = Reversed(blob.subspan(kModulusOffset));
        const bool imported =
            mbedtls_rsa_import_raw(&m_key, modulus.data(), modulus.size(), nullptr, 0, nullptr, 0, nullptr, 0,
                                   exponent.data(), exponent.size()) == 0 &&
            mbedtls_rsa_complete(&m_key) == 0 && mbedtls_rsa_check_pubkey(&m_key) == 0;
        return imported ? mbedtls_rsa_get_len(&m_key) : 0;
    }

    bool Verify(ByteView content, ByteView signature) override {
        uint8_t hash[20];
        return signature.size() == mbedtls_rsa_get_len(&m_key) &&
               mbedtls_sha1_ret(content.data(), content.size(), hash) == 0 &&
               mbedtls_rsa_pkcs1_verify(&m_key, nullptr, nullptr, MBEDTLS_RSA_PUBLIC, MBEDTLS_MD_SHA1,
                                        sizeof hash, hash, Reversed(signature).data()) == 0;
    }

private:
    mbedtls_rsa_context m_key;
};

}  // namespace

std::unique_ptr<SignatureChecker> SignatureChecker::Create(const std::string&) {
    return std::make_unique<MbedChecker>();
}

}  // namespace trv::os
