#pragma once

#include "sim/modem.h"

namespace sim {

/// The modem's identity, and the settings of the command line.
class Basics : public Feature {
public:
    explicit Basics(Modem& modem);

    std::string imei = "004401700123456";
    std::string manufacturer = "Velmark";
    std::string model = "K9000";
    std::string firmware = "R2A07";
    /// As +CCLK last set it.
    std::string clock;

private:
    int m_verbose = 1;
    int m_errorFormat = 0;
    int m_extendedRing = 0;
};

}  // namespace sim
