#include "installer/launcher/texts.h"

#include <algorithm>

#include "platform/text.h"

namespace trv::launcher {

void MakeUpper(std::string& text) {
    text = ToUpper(text);
}

bool ContainsNoCase(std::string_view text, std::string_view part) {
    return FindNoCase(text, part) != text.npos;
}

bool HasBrace(std::string_view text) {
    return text.find('{') != text.npos;
}

std::string StripBraces(std::string text) {
    std::erase_if(text, [](char each) { return each == '{' || each == '}'; });
    return text;
}

std::vector<std::string> Split(std::string_view text, std::string_view separators) {
    std::vector<std::string> parts;
    for (size_t start, end = 0; (start = text.find_first_not_of(separators, end)) != text.npos;) {
        end = text.find_first_of(separators, start);
        parts.emplace_back(text.substr(start, end - start));
    }
    return parts;
}

std::vector<std::string> PnpTokens(std::string_view entry) {
    entry.remove_prefix(std::min(entry.find_first_not_of(' '), entry.size()));
    if (entry.empty())
        return {};
    const std::string_view first = entry.substr(0, entry.find(' '));
    std::vector<std::string> tokens = Split(entry.substr(std::min(first.size() + 1, entry.size())), "|");
    tokens.emplace(tokens.begin(), first);
    return tokens;
}

}  // namespace trv::launcher
