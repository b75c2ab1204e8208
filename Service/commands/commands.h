#pragma once

// Each command family is one file, which keeps its classes to itself and enters them in the core's catalog.

namespace trv {

class CCore;
struct Catalog;

/// All of the families below, and the monitors that go with them.
void AddCommands(CCore& core);
/// The families alone.
void AddCommandFamilies(Catalog& catalog);

// The module, the SIM and the network.
void AddStringGetters(Catalog& catalog);
void AddGenericSetters(Catalog& catalog);
void AddSystemSetup(Catalog& catalog);
void AddRadioCommands(Catalog& catalog);
void AddRegistrationCommands(Catalog& catalog);
void AddIntGetters(Catalog& catalog);
void AddNetworkInfoGetters(Catalog& catalog);
void AddOperatorDisplay(Catalog& catalog);
void AddSimLockCommands(Catalog& catalog);
void AddConfigCommands(Catalog& catalog);

// Profiles and the connection.
void AddProfileCommands(Catalog& catalog);
void AddProfileDeletionWorkaround(Catalog& catalog);
void AddConnect(Catalog& catalog);
void AddNetStatistics(Catalog& catalog);

// Managing the module.
void AddBandCommands(Catalog& catalog);
void AddCertificateCommands(Catalog& catalog);
void AddPhonebookCommands(Catalog& catalog);
void AddProvisioningCommands(Catalog& catalog);
void AddSimRefreshCommands(Catalog& catalog);
void AddTransparentChannelCommands(Catalog& catalog);
void AddUpgradeCommands(Catalog& catalog);
void AddWakeCommands(Catalog& catalog);

}  // namespace trv
