#pragma once

#include <cstdint>
#include <string>

namespace trv::launcher {

/// Installs the package in the folder. The result is the program's exit code: 0, or 97000 plus a bit for each
/// sub-installer that failed.
uint32_t RunLauncher(const std::string& folder);

}  // namespace trv::launcher
