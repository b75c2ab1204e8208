#pragma once

#include "sim/modem.h"

namespace sim {

/// The radio, and the notebook's hardware switch for it.
class Radio : public Feature {
public:
    explicit Radio(Modem& modem);
    void OnPowerOn() override;

    /// What +CFUN? says.
    int State() const { return m_switchedOff ? kOff : m_state; }
    bool IsOn() const { return State() != 0 && State() != kOff; }
    /// True holds the radio off.
    void SetSwitch(bool off);

    /// The state that it starts in: *EERPOL.
    int policy = 1;
    /// Called when State() may have changed.
    std::vector<std::function<void()>> observers;

private:
    static constexpr int kOff = 4;

    Reply Functionality(const Command& command);
    std::string Status() const;
    void Changed();

    Modem& m_modem;
    int m_state = 1;
    bool m_switchedOff = false;
    int m_reports = 0;
};

}  // namespace sim
