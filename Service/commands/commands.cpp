#include "Service/commands/commands.h"

#include "Service/core/core.h"

namespace trv {

void AddCommands(CCore& core) {
    Catalog& catalog = core.GetCatalog();

    // The module, the SIM and the network.
    AddStringGetters(catalog);
    AddGenericSetters(catalog);
    AddSystemSetup(catalog);
    AddRadioCommands(catalog);
    AddRegistrationCommands(catalog);

    // Profiles and the connection.

    // Managing the module.
}

}  // namespace trv
