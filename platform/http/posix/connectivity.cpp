#include "platform/http/connectivity.h"

#include <cerrno>

#include "platform/posix/devices.h"
#include "platform/posix/file_watch.h"

namespace trv::os {

bool IsConnectedToInternet() {
    return ReadDevices()["internet"]["connected"].value_or(false);
}

// Any change of the hardware counts as a change of an address.
struct AddressWatch::Native : FileWatch {
    using FileWatch::FileWatch;
};

AddressWatch::AddressWatch(Event& changed) : m_native(std::make_unique<Native>("devices.toml", changed)) {}

AddressWatch::~AddressWatch() = default;

int AddressWatch::Arm() {
    return m_native->IsWatching() ? 0 : ENOENT;
}

}  // namespace trv::os
