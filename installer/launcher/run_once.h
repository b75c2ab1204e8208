#pragma once

#include "installer/launcher/package.h"

namespace trv::launcher {

/// Has Windows run the command at the next logon. The first command of a run, number 1, is the RunOnce value
/// "Fanstall"; the later ones are "Fanstall2" and so on. False when it could not be scheduled.
bool ScheduleRunOnce(const Package& package, const std::string& commandLine, int number);

}  // namespace trv::launcher
