#pragma once

// What the module's band and channel numbers mean. Of the two bands it reports, one is 0.

#include <cstdint>
#include <optional>

namespace trv {

/// The downlink carrier in Hz; 0 in a GSM band that is not known. Nothing for a channel outside its band.
std::optional<uint32_t> GetFrequency(int32_t gsmBand, int32_t wcdmaBand, int32_t channel);

/// Clients know a GSM band by the number of the WCDMA band that covers the same frequencies. An unknown GSM
/// band gives 0, an unknown WCDMA band nothing; either is logged in the name of `caller`.
std::optional<int32_t> BandNumber(int32_t gsmBand, int32_t wcdmaBand, const char* caller);

/// The service type that clients know, from the GSM and UMTS numbers of *ERINFO.
int32_t ServiceType(int32_t gsm, int32_t umts);

}  // namespace trv
