#pragma once

#include "sim/modem.h"

namespace sim {

/// Waking the PC through the wake pin.
class WakeUp : public Feature {
public:
    explicit WakeUp(Modem& modem);
    void OnPowerOn() override;

    /// Whether the report with this name would wake the PC.
    bool WakesOn(const std::string& report) const { return m_armed && m_trigger == report; }

    bool supported = true;

private:
    std::string m_trigger;
    bool m_armed = false;
};

}  // namespace sim
