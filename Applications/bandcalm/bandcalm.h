#pragma once

// What a noise-mitigation host sees of the library: it waits on the named event and then reads the record.
// Once loaded, the library stays until the process ends.

#include <stdint.h>

constexpr char kPnmChannelEventName[] = "Local\\PNM_WWAN_CHANNEL_REQUEST_NOTIFICATION2";

/// All zeros while there is no connection.
struct PnmRequestedChannel {
    uint32_t reserved0;
    uint32_t centerFrequency;  ///< In Hz; 0 when it could not be read.
    uint32_t bandwidth;        ///< In Hz; 0 when the frequency could not be read.
    uint32_t reserved1[3];
    uint32_t connected;  ///< 1 or 0, and 0xFFFFFFFF before the first reading.
    uint32_t reserved2;
};
static_assert(sizeof(PnmRequestedChannel) == 32);

/// Both give 0, or -1 for a null pointer.
extern "C" [[gnu::visibility("default")]] int32_t PNMGetCommApiVersion(uint32_t* version);
extern "C" [[gnu::visibility("default")]] int32_t PNMGetRequestedChannel(PnmRequestedChannel* channel);
