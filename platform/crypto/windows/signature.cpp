#include "platform/crypto/signature.h"

#include "platform/crypto/windows/handles.h"

namespace trv::os {
namespace {

class CryptoApiChecker final : public SignatureChecker {
public:
    explicit CryptoApiChecker(std::wstring container) : m_container(std::move(container)) {}

    ~CryptoApiChecker() override {
        m_key.Reset();
        m_provider.Reset();
        DeleteContainer();
    }

    bool CreateContainer() {
        DeleteContainer();
        return Acquire(m_provider.Put(), CRYPT_NEWKEYSET);
    }

    size_t ImportKey(ByteView blob) override {
        DWORD bits = 0;
        DWORD size = sizeof bits;
        const bool imported =
            !blob.empty() &&
            CryptImportKey(m_provider.Get(), blob.data(), static_cast<DWORD>(blob.size()), 0, 0, m_key.Put()) &&
            CryptGetKeyParam(m_key.Get(), KP_KEYLEN, reinterpret_cast<BYTE*>(&bits), &size, 0);
        return imported ? bits / 8 : 0;
    }

    bool Verify(ByteView content, ByteView signature) override {
        CryptHash hash;
        return CryptCreateHash(m_provider.Get(), CALG_SHA1, 0, 0, hash.Put()) &&
               CryptHashData(hash.Get(), content.data(), static_cast<DWORD>(content.size()), 0) &&
               CryptVerifySignatureW(hash.Get(), signature.data(), static_cast<DWORD>(signature.size()),
                                     m_key.Get(), nullptr, 0);
    }

private:
    bool Acquire(HCRYPTPROV* provider, DWORD flags) const {
        return CryptAcquireContextW(provider, m_container.c_str(), MS_DEF_PROV_W, PROV_RSA_FULL, flags);
    }

    void DeleteContainer() const {
        HCRYPTPROV nothingToRelease;
        Acquire(&nothingToRelease, CRYPT_DELETEKEYSET);
    }

    std::wstring m_container;
    CryptProvider m_provider;
    CryptKey m_key;
};

}  // namespace

std::unique_ptr<SignatureChecker> SignatureChecker::Create(const std::string& containerName) {
    auto checker = std::make_unique<CryptoApiChecker>(ToWide(containerName));
    return checker->CreateContainer() ? std::move(checker) : nullptr;
}

}  // namespace trv::os
