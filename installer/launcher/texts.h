#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trv::launcher {

/// These two know the letters of ASCII only. An empty part occurs in every text.
void MakeUpper(std::string& text);
bool ContainsNoCase(std::string_view text, std::string_view part);

/// A brace marks a path as relative to the launcher's folder.
bool HasBrace(std::string_view text);
std::string StripBraces(std::string text);

/// The parts between any of the separators, without the empty ones.
std::vector<std::string> Split(std::string_view text, std::string_view separators);

/// The tokens of a SupportedPnPList entry: the first ends at a space, the others at "|".
std::vector<std::string> PnpTokens(std::string_view entry);

}  // namespace trv::launcher
