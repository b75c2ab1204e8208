#pragma once

// The files that the launcher installs itself. A copy that fails is told in debug mode and fails nothing else.

#include "installer/launcher/package.h"

namespace trv::launcher {

void CopyAgentFolder(const Package& package);
void CopyDriverLibraries(const Package& package);
void CopyVersionFile(const Package& package, const std::string& destination, const std::string& source);

}  // namespace trv::launcher
