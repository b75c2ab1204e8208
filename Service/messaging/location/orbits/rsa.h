#pragma once

// The RSA public-key operation that unwraps the data key of an encrypted orbit file, and the wiping of what
// it leaves in memory.

#include <cstdint>
#include <optional>

#include "platform/bytes.h"

namespace trv::lto {

/// Key material and the working state of RSA are not left behind in memory.
template <class Container>
void Wipe(Container& data) {
    volatile auto* bytes = reinterpret_cast<volatile uint8_t*>(data.data());
    for (size_t i = 0; i < data.size() * sizeof data[0]; ++i)
        bytes[i] = 0;
}

/// The RSA public-key operation c^e mod n on big-endian numbers, with Montgomery multiplication. `rModN`,
/// `rSquaredModN` and `nPrime` (-n^-1 mod 2^32) belong to n. Nothing for a modulus of more than 17 words.
std::optional<Bytes> RsaPublic(ByteView c, ByteView n, ByteView e, ByteView rModN, ByteView rSquaredModN,
                               uint32_t nPrime);

}  // namespace trv::lto
