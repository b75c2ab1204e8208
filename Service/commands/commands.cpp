#include "Service/commands/commands.h"

#include "Service/core/core.h"
#include "Service/core/internet.h"
#include "Service/core/registry_monitor.h"

namespace trv {

void AddCommandFamilies(Catalog& catalog) {
    // The module, the SIM and the network.
    AddStringGetters(catalog);
    AddGenericSetters(catalog);
    AddSystemSetup(catalog);
    AddRadioCommands(catalog);
    AddRegistrationCommands(catalog);
    AddIntGetters(catalog);
    AddNetworkInfoGetters(catalog);
    AddOperatorDisplay(catalog);
    AddSimLockCommands(catalog);
    AddConfigCommands(catalog);

    // Profiles and the connection.
    AddProfileCommands(catalog);
    AddProfileDeletionWorkaround(catalog);
    AddConnect(catalog);
    AddNetStatistics(catalog);

    // Managing the module.
    AddBandCommands(catalog);
    AddCertificateCommands(catalog);
    AddPhonebookCommands(catalog);
    AddProvisioningCommands(catalog);
    AddSimRefreshCommands(catalog);
    AddTransparentChannelCommands(catalog);
    AddUpgradeCommands(catalog);
    AddWakeCommands(catalog);
}

void AddCommands(CCore& core) {
    Catalog& catalog = core.GetCatalog();
    AddCommandFamilies(catalog);
    catalog.monitors.push_back(std::make_shared<RegistryMonitor>(core.GetModuleState()));
    catalog.monitors.push_back(internet::MakeConnectionMonitor(core.GetModuleState()));
}

}  // namespace trv
