#include "platform/crypto/legacy.h"

#include <algorithm>

#include "platform/crypto/windows/handles.h"

namespace trv::os {
namespace {

CryptProvider ProviderWithoutContainer() {
    CryptProvider provider;
    CryptAcquireContextW(provider.Put(), nullptr, MS_ENHANCED_PROV_W, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT);
    return provider;
}

struct DesKeyBlob {
    BLOBHEADER header{PLAINTEXTKEYBLOB, CUR_BLOB_VERSION, 0, CALG_DES};
    DWORD size = DesBlock::extent;
    BYTE key[DesBlock::extent]{};
};

}  // namespace

Bytes Md5(ByteView data) {
    const CryptProvider provider = ProviderWithoutContainer();
    CryptHash hash;
    DWORD size = 16;
    Bytes digest(size);
    const bool done =
        CryptCreateHash(provider.Get(), CALG_MD5, 0, 0, hash.Put()) &&
        (data.empty() || CryptHashData(hash.Get(), data.data(), static_cast<DWORD>(data.size()), 0)) &&
        CryptGetHashParam(hash.Get(), HP_HASHVAL, digest.data(), &size, 0);
    return done ? digest : Bytes{};
}

std::optional<Bytes> DesCbcDecrypt(DesBlock key, DesBlock initialVector, ByteView data) {
    if (data.size() % DesBlock::extent != 0)
        return std::nullopt;
    const CryptProvider provider = ProviderWithoutContainer();
    DesKeyBlob blob;
    std::ranges::copy(key, blob.key);
    CryptKey des;
    Bytes plain = ToBytes(data);
    auto size = static_cast<DWORD>(plain.size());
    // CBC is the default mode. Calling the data final would have CryptoAPI check and strip the padding.
    const bool done =
        CryptImportKey(provider.Get(), reinterpret_cast<BYTE*>(&blob), sizeof blob, 0, 0, des.Put()) &&
        CryptSetKeyParam(des.Get(), KP_IV, initialVector.data(), 0) &&
        (plain.empty() || CryptDecrypt(des.Get(), 0, FALSE, 0, plain.data(), &size));
    SecureZeroMemory(&blob, sizeof blob);
    return done ? std::optional{std::move(plain)} : std::nullopt;
}

}  // namespace trv::os
