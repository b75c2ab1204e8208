#pragma once

// What runs the service: the service manager or a console on Windows, a FIFO or a terminal on Linux.

#include <optional>
#include <string>

#include "platform/event.h"

namespace trv {

class Service;

/// These two print how it went, and return the program's exit code.
int InstallCoreService(const std::string& programPath);
int RemoveCoreService();

/// Runs the service and gives it its controls. False when it could not be started.
bool RunAsService(Service& service);

/// The next key pressed, unechoed. Nothing once the input has ended or `cancel` is set.
std::optional<char> ReadConsoleKey(os::Event& cancel);

}  // namespace trv
