#include "tests/installer/sysprobe/signer.h"

#include <stdexcept>

#include "platform/crypto/windows/handles.h"

namespace trv::test {

Signed SignWithNewKey(std::string_view content) {
    DWORD keySize = 276, signatureSize = 256;
    Signed result{Bytes(keySize), std::string(signatureSize, '\0')};
    os::CryptProvider provider;
    os::CryptKey key;
    os::CryptHash hash;
    if (!CryptAcquireContextW(provider.Put(), nullptr, MS_ENHANCED_PROV_W, PROV_RSA_FULL,
                              CRYPT_VERIFYCONTEXT) ||
        !CryptGenKey(provider.Get(), AT_SIGNATURE, 2048 << 16, key.Put()) ||
        !CryptExportKey(key.Get(), 0, PUBLICKEYBLOB, 0, result.publicKey.data(), &keySize) ||
        !CryptCreateHash(provider.Get(), CALG_SHA1, 0, 0, hash.Put()) ||
        !CryptHashData(hash.Get(), AsBytes(content).data(), static_cast<DWORD>(content.size()), 0) ||
        !CryptSignHashW(hash.Get(), AT_SIGNATURE, nullptr, 0, reinterpret_cast<BYTE*>(result.signature.data()),
                        &signatureSize))
        throw std::runtime_error{"signing failed"};
    return result;
}

}  // namespace trv::test
