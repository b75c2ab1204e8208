#pragma once

#include <memory>
#include <string>

#include "platform/bytes.h"

namespace trv::os {

/// Checks RSA signatures (PKCS #1 version 1.5, over SHA-1). Keys and signatures are in the forms of CryptoAPI:
/// a PUBLICKEYBLOB, and the least significant byte first.
class SignatureChecker {
public:
    /// On Windows the checker works in a key container of this name, which is deleted before it is created and
    /// again with the object. Null on failure.
    static std::unique_ptr<SignatureChecker> Create(const std::string& containerName);
    virtual ~SignatureChecker() = default;

    /// Replaces the key. Returns the size of its signatures in bytes, or 0 when the blob is not a key.
    virtual size_t ImportKey(ByteView blob) = 0;
    /// Needs a key.
    virtual bool Verify(ByteView content, ByteView signature) = 0;
};

}  // namespace trv::os
