#pragma once

#include <string>
#include <vector>

#include "sim/modem.h"

namespace sim {

/// The receiver's predictive ephemerides, which the modem asks the PC to fetch, and whether it was told that
/// the PC is on the internet.
class PredictiveData : public Feature {
public:
    explicit PredictiveData(Modem& modem);
    void OnPowerOn() override;

    struct Block {
        int number = 0;
        std::string data;
    };
    std::vector<Block> received;
    /// -1 until the PC says.
    int internetAvailable = -1;

private:
    Modem& m_modem;
};

}  // namespace sim
