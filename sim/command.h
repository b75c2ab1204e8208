#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sim {

/// One command of a command line.
struct Command {
    enum Form { Run, Read, Test, Set };  // "+X", "+X?", "+X=?", "+X=1,2"

    std::string name;  ///< In capitals, such as "+CFUN", "*ENAP" or "E".
    Form form = Run;
    std::vector<std::string> arguments;  ///< Without their quotes. "E1" sets with the argument "1".

    /// Empty, and -1, for an argument that is missing or no number.
    std::string Text(size_t index) const;
    int Number(size_t index) const;
};

/// What follows "AT", split into its commands. Nothing when it is not well formed.
std::optional<std::vector<Command>> ParseCommandLine(std::string_view line);

struct Reply {
    std::vector<std::string> lines;
    /// Empty for none, after Modem::Prompt().
    std::string result = "OK";
};

inline Reply Ok() {
    return {};
}
inline Reply Answer(std::string line) {
    return {{std::move(line)}};
}
inline Reply Error() {
    return {{}, "ERROR"};
}
inline Reply CmeError(int number) {
    return {{}, "+CME ERROR: " + std::to_string(number)};
}
inline Reply CmsError(int number) {
    return {{}, "+CMS ERROR: " + std::to_string(number)};
}

[[gnu::format(printf, 1, 2)]] std::string Print(const char* format, ...);

}  // namespace sim
