#pragma once

#include <string>

#include "platform/bytes.h"

namespace trv::test {

/// Both in the forms of CryptoAPI.
struct Signed {
    Bytes publicKey;
    std::string signature;
};

/// Signs with a new 2048-bit key, whose private half is thrown away.
Signed SignWithNewKey(std::string_view content);

}  // namespace trv::test
