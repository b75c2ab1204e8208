/*
 * Notes whether the PC calls itself online and collects the data blocks it hands over. A block
 * takes two steps: the command announces number and length and gets a prompt, and the data then
 * arrives in a callback that stores it.
 */
#include "sim/predictive_data.h"

namespace sim {

constexpr size_t kMaxBlock = 64 * 1024;

PredictiveData::PredictiveData(Modem& modem) : m_modem(modem) {
    // "=0" and "=1" say whether the PC is online; "=1,number,length" hands over a block of data.
    modem.On("*EEGPSEEDATA", [this](const Command& command) {
        if (command.form != Command::Set)
            return Error();
        const int first = command.Number(0);
        if (command.arguments.size() == 1 && (first == 0 || first == 1)) {
            internetAvailable = first;
            return Ok();
        }
        const int number = command.Number(1);
        const int length = command.Number(2);
        // A length of 0 must not get through, since Prompt() would take it as data up to Ctrl-Z.
        if (command.arguments.size() != 3 || first != 1 || number < 0 || length <= 0 ||
            static_cast<size_t>(length) > kMaxBlock)
            return Error();
        // The number is captured by value because the data comes after this handler has returned.
        return m_modem.Prompt(
            [this, number](const std::string& data) {
                received.push_back({number, data});
                return Ok();
            },
            static_cast<size_t>(length));
    });
}

void PredictiveData::OnPowerOn() {
    received.clear();
    // Neither 0 nor 1, so it shows that the PC has not said anything since power-on.
    internetAvailable = -1;
}

}  // namespace sim
