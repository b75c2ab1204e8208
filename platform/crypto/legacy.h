#pragma once

// Algorithms that are too weak to choose today, for the file formats that prescribe them.

#include <optional>

#include "platform/bytes.h"

namespace trv::os {

/// 16 bytes; none when the system cannot provide the algorithm.
Bytes Md5(ByteView data);

using DesBlock = std::span<const uint8_t, 8>;

/// Any padding stays in the result. Nothing unless the data is whole blocks.
std::optional<Bytes> DesCbcDecrypt(DesBlock key, DesBlock initialVector, ByteView data);

}  // namespace trv::os
