#include "sim/versions.h"

#include "sim/upgrade.h"

namespace sim {

Versions::Versions(Modem& modem) {
    modem.On("*EVERS",
             [this, &modem](const Command&) { return modem.IsOlder() ? Reply{olderTable} : Error(); });
    modem.On("*EEVINFO", [this, &modem](const Command& command) {
        if (command.Number(0) == 4)
            return modem.Get<Upgrade>()->Information();
        const auto table = tables.find(command.Number(0));
        return modem.IsOlder() || table == tables.end() ? Error() : Reply{table->second};
    });
}

}  // namespace sim
