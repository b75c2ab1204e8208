#pragma once

#include <memory>

#include "platform/event.h"

namespace trv::os {

/// The stand-in PC is connected while its devices.toml has `connected = true` in the table [internet].
bool IsConnectedToInternet();

/// Sets an event when the PC's table of IP addresses may have changed.
class AddressWatch {
public:
    /// `changed` must outlive the watch.
    explicit AddressWatch(Event& changed);
    ~AddressWatch();

    /// Asks for the next change: call it at first and after each one, on the thread that waits. Gives the
    /// system's error code.
    int Arm();

private:
    struct Native;
    std::unique_ptr<Native> m_native;
};

}  // namespace trv::os
