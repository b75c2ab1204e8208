#pragma once

// The names of the world's networks, which the program carries inside itself.

#include <optional>
#include <string>

namespace trv {

/// Rows of `50501F#short name#long name`, up to a line that holds "|". Empty when it cannot be loaded.
std::string_view LoadNetworkList();

struct NetworkNames {
    std::string shortName, longName;
    /// The id of the row, as the list writes it.
    std::string plmn;
};
/// The first row for these MCC and MNC digits.
std::optional<NetworkNames> FindNetworkNames(std::string_view list, std::string_view plmn);

}  // namespace trv
