#pragma once

// The programs that the launcher starts. It waits five minutes for each, and never ends one.

#include "installer/launcher/package.h"

namespace trv::launcher {

void RunSysprobe(const Package& package);

enum class Outcome { Passed, Failed, NotRun };

/// A program that is not at its path is looked for by its file name in the launcher's folder.
Outcome RunSubInstaller(const Package& package, const std::string& path, const std::string& parameters);

}  // namespace trv::launcher
