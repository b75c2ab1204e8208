#pragma once

#include <trelvane/network.h>

#include <optional>

#include "protocol/payload.h"

namespace trv {

using namespace trelvane;

constexpr uint32_t kGsmDataClasses = MBN_DATA_GPRS | MBN_DATA_EDGE;
constexpr uint32_t kUmtsDataClasses = MBN_DATA_UMTS | MBN_DATA_HSDPA | MBN_DATA_HSUPA;

/// The bit of WCDMA band 1 to 10; 0 for band 0, which stands for none.
constexpr std::optional<uint32_t> BandClassOf(uint32_t band) {
    if (band > 10)
        return std::nullopt;
    return band == 0 ? 0 : 1u << band;
}

inline FrequencyBand ReadFrequencyBand(PayloadReader& in) {
    return {in.U32(), in.U32() == 1};
}

}  // namespace trv
