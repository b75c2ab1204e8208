#pragma once

#include <cstdint>
#include <span>

namespace trv {

/// How the log names a value.
struct Word {
    uint32_t value;
    const char* text;
};

constexpr const char* WordFor(std::span<const Word> words, uint32_t value, const char* otherwise = nullptr) {
    for (const Word& word : words) {
        if (word.value == value)
            return word.text;
    }
    return otherwise;
}

}  // namespace trv
