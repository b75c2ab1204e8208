#pragma once

// Reading a text setting with the log lines that tell why it could not be read, as the service and the host
// helpers write them.

#include <optional>
#include <string>

#include "platform/product_settings.h"

namespace trv {

/// A key that cannot be opened is logged as an error, a value that cannot be read as a warning, both under
/// `function` and `component`.
std::optional<std::u16string> ReadLoggedSetting(const char* function, int component, std::string_view key,
                                                std::string_view name, size_t maxBytes);

inline std::optional<std::u16string> ReadLoggedSetting(const char* function, int component,
                                                       const TextSetting& setting) {
    return ReadLoggedSetting(function, component, setting.key, setting.name, setting.maxBytes);
}

}  // namespace trv
