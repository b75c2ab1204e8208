#pragma once

// The judgement of the rights once they have been read, which the tests give descriptors of their own.

#include "platform/windows/win32.h"

#include <optional>
#include <string>

namespace trv::os {

/// As WhyOthersMayChange() of platform/file_rights.h, for a descriptor that holds an owner and an access list.
std::optional<std::string> WhyOthersMayChange(PSECURITY_DESCRIPTOR descriptor);

}  // namespace trv::os
