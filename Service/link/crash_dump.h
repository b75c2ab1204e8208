#pragma once

#include "platform/crash_guard.h"

namespace trv {

/// Writes Trelvane_<date>_<time>.dmp into the current directory.
void CreateMiniDump(const os::Crash& crash);

/// False when `work` crashed; a dump has then been written.
inline bool Guarded(const std::function<void()>& work) {
    return os::RunGuarded(work, CreateMiniDump);
}

}  // namespace trv
