#include "sim/basics.h"

namespace sim {

Basics::Basics(Modem& modem) {
    modem.On("+CGSN", [this](const Command&) { return Answer(imei); });
    modem.On("+CGMI", [this](const Command&) { return Answer(manufacturer); });
    modem.On("+CGMM", [this](const Command&) { return Answer(model); });
    modem.On("+CGMR", [this](const Command&) { return Answer(firmware); });
    modem.On("+CCLK", [this](const Command& command) {
        clock = command.Text(0);
        return clock.empty() ? Error() : Ok();
    });

    modem.OnSetting("V", m_verbose);
    modem.OnSetting("+CMEE", m_errorFormat, 2);
    modem.OnSetting("+CRC", m_extendedRing);
    modem.On("E", [&modem](const Command& command) {
        modem.echo = command.Number(0) == 1;
        return Ok();
    });
    modem.On("+CSCS", [&modem](const Command& command) {
        // In UCS2 mode the name of a character set is itself in UCS2.
        const bool ucs2 = modem.characterSet == "UCS2";
        const std::pair<const char*, const char*> sets[] = {{"IRA", "004900520041"},
                                                            {"UCS2", "0055004300530032"}};
        for (const auto& [plain, hex] : sets) {
            if (command.form == Command::Read && modem.characterSet == plain)
                return Answer(Print("+CSCS: \"%s\"", ucs2 ? hex : plain));
            if (command.Text(0) == (ucs2 ? hex : plain)) {
                modem.characterSet = plain;
                return Ok();
            }
        }
        return Error();
    });
    modem.On("*E2RESET", [&modem](const Command&) {
        modem.Restart();
        return Ok();
    });
}

}  // namespace sim
