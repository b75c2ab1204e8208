#include "sim/radio.h"

#include <utility>

namespace sim {

Radio::Radio(Modem& modem) : m_modem(modem) {
    modem.On("+CFUN", [this](const Command& command) { return Functionality(command); });
    modem.OnSetting("*EERPOL", policy, 6);
    modem.On("*E2CFUN", [this](const Command& command) {
        if (command.form == Command::Read)
            return Answer(Status());
        m_reports = command.Number(0) == 1;
        return Ok();
    });
}

void Radio::OnPowerOn() {
    m_state = policy;
    m_reports = 0;
}

void Radio::SetSwitch(bool off) {
    m_switchedOff = off;
    // The older modem forgets the state that it was in.
    if (m_modem.IsOlder())
        m_state = 1;
    Changed();
}

Reply Radio::Functionality(const Command& command) {
    if (command.form == Command::Read)
        return Answer(Print("+CFUN: %d", State()));
    const int state = command.Number(0);
    if (state != 0 && state != 1 && (state < kOff || state > 6))
        return Error();
    if (m_switchedOff && state != 0 && state != kOff)
        return CmeError(272);
    if (std::exchange(m_state, state) != state)
        Changed();
    return Ok();
}

std::string Radio::Status() const {
    return Print("*E2CFUN: %d,%d,%d", m_reports, State(), m_switchedOff);
}

void Radio::Changed() {
    if (m_reports)
        m_modem.Report(Status());
    for (const auto& observer : observers)
        observer();
}

}  // namespace sim
