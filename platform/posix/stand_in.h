#pragma once

// The stand-in PC: the folder that TRELVANE_ROOT names.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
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

/// Takes the status of an opened file: false, with errno EINVAL or EFBIG, when it is no regular file of at most
/// `maxBytes`.
bool StatusToRead(int descriptor, size_t maxBytes, struct stat& status);
/// The whole of a regular file whose status was taken; nothing when it gave less.
std::optional<std::string> ReadWhole(int descriptor, const struct stat& status);

}  // namespace trv::os
