#pragma once

#include <toml++/toml.h>

namespace trv::os {

/// The stand-in PC's hardware, read afresh from devices.toml. Empty when the file is missing or broken.
toml::table ReadDevices();

}  // namespace trv::os
