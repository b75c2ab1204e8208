#include "tests/installer/sysprobe/signer.h"

#include <mbedtls/rsa.h>
#include <mbedtls/sha1.h>
#include <sys/random.h>

#include <algorithm>
#include <stdexcept>

namespace trv::test {

Signed SignWithNewKey(std::string_view content) {
    const auto random = [](void*, unsigned char* bytes, size_t size) {
        return getrandom(bytes, size, 0) < 0 ? -1 : 0;
    };
    constexpr std::string_view kHeader{"\x06\x02\0\0\0\x24\0\0RSA1\0\x08\0\0\x01\0\x01\0", 20};
    Signed result{ToBytes(AsBytes(kHeader)), std::string(256, '\0')};
    result.publicKey.resize(276);

    mbedtls_rsa_context key;
    mbedtls_rsa_init(&key, MBEDTLS_RSA_PKCS_V15, 0);
    uint8_t hash[20];
    const bool failed =
        mbedtls_rsa_gen_key(&key, random, nullptr, 2048, 65537) ||
        mbedtls_mpi_write_binary_le(&key.N, &result.publicKey[kHeader.size()], 256) ||
        mbedtls_sha1_ret(AsBytes(content).data(), content.size(), hash) ||
        mbedtls_rsa_pkcs1_sign(&key, random, nullptr, MBEDTLS_RSA_PRIVATE, MBEDTLS_MD_SHA1, sizeof hash, hash,
                               reinterpret_cast<uint8_t*>(result.signature.data()));
    mbedtls_rsa_free(&key);
    if (failed)
        throw std::runtime_error{"signing failed"};
    std::ranges::reverse(result.signature);
    return result;
}

}  // namespace trv::test
