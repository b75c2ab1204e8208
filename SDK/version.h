#pragma once

#include <optional>
#include <string>

namespace trv {

/// The product version of the library as a text; a failure is logged.
std::optional<std::u16string> ReadLibraryVersion();

}  // namespace trv
