#pragma once

// The owner of a string that the library gives out, for the library itself and for the programs of the
// product that call it.

#include <trelvane/base.h>

#include "platform/unique.h"

namespace trv {

using OwnedMbnString = os::Unique<trelvane::MbnString, trelvane::MbnFreeString>;

}  // namespace trv
