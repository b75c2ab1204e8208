#pragma once

// Bytes from outside arrive cut anywhere: the first byte of an input tells where this one cuts its blocks.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace trv::fuzz {

inline std::vector<std::string_view> Blocks(const uint8_t* data, size_t size) {
    std::vector<std::string_view> blocks;
    if (size == 0)
        return blocks;
    const size_t step = data[0] % 64 + 1;
    const std::string_view rest{reinterpret_cast<const char*>(data) + 1, size - 1};
    for (size_t at = 0; at < rest.size(); at += step)
        blocks.push_back(rest.substr(at, step));
    return blocks;
}

inline std::string_view Text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace trv::fuzz
