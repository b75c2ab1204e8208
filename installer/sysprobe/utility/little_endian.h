#pragma once

#include "platform/bytes.h"

namespace trv::sysprobe {

/// The number in up to four bytes.
inline uint32_t LittleEndian(ByteView bytes) {
    uint32_t number = 0;
    for (auto byte = bytes.rbegin(); byte != bytes.rend(); ++byte)
        number = number << 8 | *byte;
    return number;
}

inline uint16_t WordAt(ByteView bytes, size_t offset) {
    return static_cast<uint16_t>(LittleEndian(bytes.subspan(offset, 2)));
}

constexpr bool Bit(uint32_t bits, unsigned position) {
    return bits >> position & 1;
}

}  // namespace trv::sysprobe
