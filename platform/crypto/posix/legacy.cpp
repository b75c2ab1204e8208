#include "platform/crypto/legacy.h"

#include <mbedtls/des.h>
#include <mbedtls/md5.h>

namespace trv::os {

Bytes Md5(ByteView data) {
    Bytes digest(16);
    return mbedtls_md5_ret(data.data(), data.size(), digest.data()) == 0 ? digest : Bytes{};
}

std::optional<Bytes> DesCbcDecrypt(DesBlock key, DesBlock initialVector, ByteView data) {
    Bytes chain = ToBytes(initialVector);
    Bytes plain(data.size());
    mbedtls_des_context des;
    mbedtls_des_init(&des);
    const bool done = mbedtls_des_setkey_dec(&des, key.data()) == 0 &&
                      mbedtls_des_crypt_cbc(&des, MBEDTLS_DES_DECRYPT, data.size(), chain.data(), data.data(),
                                            plain.data()) == 0;
    mbedtls_des_free(&des);
    return done ? std::optional{std::move(plain)} : std::nullopt;
}

}  // namespace trv::os
