#pragma once

// A key pair of the test's own, and orbit files encrypted with it, as a provider would make them.

#include <mbedtls/bignum.h>
#include <mbedtls/des.h>
#include <mbedtls/rsa.h>

#include <gtest/gtest.h>

#include <random>

#include "tests/Service/lto/lto_builder.h"

namespace trv::lto::testing {

constexpr size_t kModulusBytes = 64;

inline int Random(void* state, unsigned char* out, size_t size) {
    auto& engine = *static_cast<std::mt19937*>(state);
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<unsigned char>(engine());
    return 0;
}

inline Bytes DesCbcEncrypt(ByteView keyAndVector, Bytes plain) {
    Bytes vector(keyAndVector.begin() + 8, keyAndVector.begin() + 16);
    Bytes cipher(plain.size());
    mbedtls_des_context des;
    mbedtls_des_init(&des);
    mbedtls_des_setkey_enc(&des, keyAndVector.data());
    mbedtls_des_crypt_cbc(&des, MBEDTLS_DES_ENCRYPT, plain.size(), vector.data(), plain.data(), cipher.data());
    mbedtls_des_free(&des);
    return cipher;
}

inline Bytes Padded(Bytes data) {
    const uint8_t count = static_cast<uint8_t>(8 - data.size() % 8);
    data.insert(data.end(), count, count);
    return data;
}

class EncryptedFile : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        std::mt19937 engine{20091018};
        mbedtls_rsa_init(&rsa, MBEDTLS_RSA_PKCS_V15, 0);
        ASSERT_EQ(mbedtls_rsa_gen_key(&rsa, Random, &engine, kModulusBytes * 8, 65537), 0);
        for (uint8_t& byte : blockKey)
            byte = static_cast<uint8_t>(engine());
        for (uint8_t& byte : dataKey)
            byte = static_cast<uint8_t>(engine());
    }
    static void TearDownTestSuite() { mbedtls_rsa_free(&rsa); }

    /// The provider's public key as the service keeps it, enciphered with `blockKey`.
    static KeyMaterial Keys() {
        Bytes block;
        const auto item = [&block](const mbedtls_mpi& number, size_t size) {
            for (int shift = 24; shift >= 0; shift -= 8)
                block.push_back(static_cast<uint8_t>(size >> shift));
            block.resize(block.size() + size);
            mbedtls_mpi_write_binary(&number, block.data() + block.size() - size, size);
        };
        mbedtls_mpi r, rr;
        mbedtls_mpi_init(&r);
        mbedtls_mpi_init(&rr);
        mbedtls_mpi_lset(&r, 1);
        mbedtls_mpi_shift_l(&r, kModulusBytes * 8);
        mbedtls_mpi_mod_mpi(&rr, &r, &rsa.N);
        mbedtls_mpi_mul_mpi(&r, &rr, &rr);
        mbedtls_mpi r2;
        mbedtls_mpi_init(&r2);
        mbedtls_mpi_mod_mpi(&r2, &r, &rsa.N);
        item(rsa.N, kModulusBytes);
        item(rsa.E, mbedtls_mpi_size(&rsa.E));
        item(rr, kModulusBytes);
        item(r2, kModulusBytes);
        mbedtls_mpi_free(&r);
        mbedtls_mpi_free(&rr);
        mbedtls_mpi_free(&r2);

        // -n⁻¹ mod 2³², by Newton's steps on the lowest word of n.
        const uint32_t n = static_cast<uint32_t>(rsa.N.p[0]);
        uint32_t inverse = 1;
        for (int i = 0; i < 5; ++i)
            inverse *= 2 - n * inverse;
        const uint32_t nPrime = 0 - inverse;
        for (const uint32_t word : {4u, nPrime})
            for (int shift = 24; shift >= 0; shift -= 8)
                block.push_back(static_cast<uint8_t>(word >> shift));
        block.resize(280);

        KeyMaterial keys;
        keys.blockKey = blockKey;
        keys.keyBlock = DesCbcEncrypt(blockKey, block);
        return keys;
    }

    /// The data key, padded as a signature block and put through the private key.
    static Bytes Wrapped(ByteView key) {
        Bytes block(kModulusBytes, 0xFF);
        block[0] = 0;
        block[1] = 1;
        block[kModulusBytes - key.size() - 1] = 0;
        std::copy(key.begin(), key.end(), block.end() - static_cast<ptrdiff_t>(key.size()));
        std::mt19937 engine{1};
        Bytes wrapped(kModulusBytes);
        EXPECT_EQ(mbedtls_rsa_private(&rsa, Random, &engine, block.data(), wrapped.data()), 0);
        return wrapped;
    }

    static Bytes Enciphered(const Bytes& dataSet) { return DesCbcEncrypt(dataKey, Padded(dataSet)); }

    static inline mbedtls_rsa_context rsa;
    static inline std::array<uint8_t, 16> blockKey;
    static inline std::array<uint8_t, 16> dataKey;
};

}  // namespace trv::lto::testing
