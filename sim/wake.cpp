#include "sim/wake.h"

namespace sim {

WakeUp::WakeUp(Modem& modem) {
    modem.On("*EEWAKECONFIG", [this](const Command& command) {
        if (supported && command.form == Command::Test)
            return Answer("*EEWAKECONFIG: (0-2),(1-8),(0-1)");
        const int operation = command.Number(0);
        if (!supported || (operation != 1 && operation != 2))
            return Error();
        m_trigger = operation == 1 ? command.Text(3) : "";
        return Ok();
    });
    modem.On("*EEWAKESET", [this](const Command& command) {
        if (!supported || command.arguments.size() != 3)
            return Error();
        m_armed = command.Number(0) == 1;
        return Ok();
    });
}

void WakeUp::OnPowerOn() {
    m_trigger.clear();
    m_armed = false;
}

}  // namespace sim
