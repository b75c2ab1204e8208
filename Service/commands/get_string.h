#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/bytes.h"

namespace trv {

// The payloads of answers that are text.

/// "N/A" stands for a missing text.
Bytes StringPayload(const std::optional<std::string>& text);
Bytes StringPairPayload(std::string_view first, std::string_view second);
/// The lines, each followed by CR LF, with a NUL in place of the last CR.
Bytes LineListPayload(const std::vector<std::string>& lines);

}  // namespace trv
