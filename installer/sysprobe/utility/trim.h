#pragma once

#include <string>

namespace trv::sysprobe {

/// The text without the runs of `character` at both of its ends.
inline std::string TrimCharacter(std::string text, char character) {
    text.erase(text.find_last_not_of(character) + 1);
    return text.erase(0, text.find_first_not_of(character));
}

}  // namespace trv::sysprobe
