#pragma once

// The way to the modem's driver: the Mobile Broadband API on Windows, a file on the stand-in PC.

#include "Drivers/darnhelper/vendor_command.h"

namespace trv {

/// Hands the state to the driver of the first modem, without waiting for an answer. A failure is logged.
bool PreventDisconnectDuringSleep(HostPowerState state);

}  // namespace trv
