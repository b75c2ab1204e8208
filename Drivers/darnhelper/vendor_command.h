#pragma once

#include "platform/bytes.h"

namespace trv {

/// The payload CID_PAYLOAD_HOST_POWER_STATE.
enum class HostPowerState : uint32_t { Suspended = 3, PoweredDown = 5 };

/// The VENDOR_COMMAND that tells the state, as the driver takes it: padded with zeros to 58 bytes.
Bytes HostPowerCommand(HostPowerState state);

}  // namespace trv
