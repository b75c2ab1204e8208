#pragma once

#include "platform/windows/win32.h"

#include <wincrypt.h>

namespace trv::os {

inline void ReleaseCryptProvider(HCRYPTPROV provider) {
    CryptReleaseContext(provider, 0);
}

using CryptProvider = Unique<HCRYPTPROV, ReleaseCryptProvider>;
using CryptKey = Unique<HCRYPTKEY, CryptDestroyKey>;
using CryptHash = Unique<HCRYPTHASH, CryptDestroyHash>;

}  // namespace trv::os
