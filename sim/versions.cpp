#include "sim/versions.h"

namespace sim {

Versions::Versions(Modem& modem) {
    modem.On("*EVERS",
             [this, &modem](const Command&) { return modem.IsOlder() ? Reply{olderTable} : Error(); });
    modem.On("*EEVINFO", [this, &modem](const Command& command) {
        const auto table = tables.find(command.Number(0));
        return modem.IsOlder() || table == tables.end() ? Error() : Reply{table->second};
    });
}

}  // namespace sim
