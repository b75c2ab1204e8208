#pragma once

// The stand-in PC: the folder that TRELVANE_ROOT names.

#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/unique.h"

namespace trv::os {

class Event;

using FileDescriptor = Unique<int, close, -1>;

/// A path inside the stand-in PC. Without TRELVANE_ROOT it is empty, which no file call accepts.
std::string StandInPath(std::string_view name);

/// Moves this process's clock forward, and ends every wait whose time has thereby come.
void AdvanceClock(uint32_t milliseconds);

/// How many threads wait on the event now, so that a test can set it while they surely do.
size_t ThreadsWaitingOn(Event& event);

bool WriteAll(int descriptor, std::string_view content);

}  // namespace trv::os
