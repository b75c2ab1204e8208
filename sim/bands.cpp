#include "sim/bands.h"

namespace sim {

Bands::Bands(Modem& modem) {
    modem.On("*E2BAND", [this](const Command& command) {
        if (command.form == Command::Read)
            return Answer(Print("*E2BAND: %d,%d,%d,%d", gsmFitted, gsmOn, wcdmaFitted, wcdmaOn));
        if ((command.Number(0) & ~gsmFitted) || (command.Number(1) & ~wcdmaFitted))
            return CmeError(4);
        gsmOn = command.Number(0);
        wcdmaOn = command.Number(1);
        return Ok();
    });
}

}  // namespace sim
