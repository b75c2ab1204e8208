#pragma once

#include "Service/core/cmd.h"

namespace trv {

/// Told how many bytes of a request the module has acknowledged.
using TFunctor = std::function<void(size_t sent, size_t total)>;

/// An internal command that sends one tunnelled request. `progress` may be null.
CmdPtr MakeTransparentChannelSend(Bytes request, TFunctor progress);

}  // namespace trv
