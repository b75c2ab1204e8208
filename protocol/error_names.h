#pragma once

#include "protocol/errors.h"

namespace trv {

/// The two ends of the socket log an error code by the same name, but each knows only some of the names: the
/// service those of the codes that it refuses a request with, the client library nearly all.
enum class ErrorSide : uint8_t { Service = 1, Client = 2 };

/// The name that the side logs for the code, or null when it logs a number instead.
const char* ErrorName(ErrorCode code, ErrorSide side);

}  // namespace trv
