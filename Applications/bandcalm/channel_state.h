#pragma once

#include <mutex>

#include "Applications/bandcalm/client_api.h"
#include "Applications/bandcalm/win7_mbn_interface.h"
#include "platform/ipc.h"

namespace trv {

/// In Hz; zeros when it could not be read.
struct Band {
    uint32_t centerFrequency = 0;
    uint32_t bandwidth = 0;

    bool operator==(const Band&) const = default;
};

struct Channel {
    static constexpr uint32_t kNotRead = 0xFFFFFFFF;

    Band band;
    uint32_t connected = kNotRead;

    bool operator==(const Channel&) const = default;
};

/// The channel that the module uses, as last read. Any thread may call.
class ChannelState {
public:
    /// `win7` and `changed` may be null.
    ChannelState(const ClientApi& client, Win7MbnInterface* win7, os::NamedEvent* changed)
        : m_client(client), m_win7(win7), m_changed(changed) {}

    /// Reads the channel afresh, and sets the event when it has changed.
    void getModuleState();
    Channel Get() const;

private:
    const ClientApi& m_client;
    Win7MbnInterface* const m_win7;
    os::NamedEvent* const m_changed;

    /// Held throughout a reading, so that a slow old one cannot overwrite a newer one.
    mutable std::mutex m_mutex;
    Channel m_channel;
};

}  // namespace trv
