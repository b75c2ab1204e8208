#pragma once

#include "sim/modem.h"

namespace sim {

/// The frequency bands, a bit for each.
class Bands : public Feature {
public:
    explicit Bands(Modem& modem);

    int gsmFitted = 0x1B;
    int wcdmaFitted = 0x53;
    int gsmOn = gsmFitted;
    int wcdmaOn = wcdmaFitted;
};

}  // namespace sim
