#pragma once

#include <trelvane/base.h>

#include <string>

#include "protocol/errors.h"

/// A constant and its spelling, for log lines.
#define NAMED(constant) constant, #constant

namespace trv {

using namespace trelvane;

/// The name of an error code in log lines.
std::string TrvError2String(ErrorCode code);

MbnResult ConvertTrvError2MbnError(ErrorCode code);

/// Runs the body of an API method. It can only throw for want of memory, and that must not reach the client.
template <class Body>
MbnResult Guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::exception&) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace trv
