#pragma once

// Every kind of command that the service makes, with the name under which the log shows it. A command says
// which kind it is, and the queue is searched for kinds: a name can change without a search missing its
// command.

namespace trv {

/// One kind of command. Kinds are told apart by identity, never by name.
struct CmdKind {
    const char* name;
};

namespace kind {

/// A command that names no kind of its own.
inline constexpr CmdKind kCmd{"CCmd"};

// The module's own commands.
inline constexpr CmdKind kConfigHandler{"CCmdConfigHandler"};
inline constexpr CmdKind kConnect{"CCmdConnect"};
inline constexpr CmdKind kFacilityLock{"CCmdFacilityLock"};
inline constexpr CmdKind kGenericInternal{"CCmdGenericInternal"};
inline constexpr CmdKind kGetCellId{"CCmdGetCellId"};
inline constexpr CmdKind kGetCellInformation{"CCmdGetCellInformation"};
inline constexpr CmdKind kGetChannelInfo{"CCmdGetChannelInfo"};
inline constexpr CmdKind kGetDriverVersions{"CCmdGetDriverVersions"};
inline constexpr CmdKind kGetFrequencyBands{"CCmdGetFrequencyBands"};
inline constexpr CmdKind kGetInt{"CCmdGetInt"};
inline constexpr CmdKind kGetLAC{"CCmdGetLAC"};
inline constexpr CmdKind kGetManualSelectionModeAllowed{"CCmdGetManualSelectionModeAllowed"};
inline constexpr CmdKind kGetNetStatus{"CCmdGetNetStatus"};
inline constexpr CmdKind kGetNetworkSupport{"CCmdGetNetworkSupport"};
inline constexpr CmdKind kGetOperatorDisplayString{"CCmdGetOperatorDisplayString"};
inline constexpr CmdKind kGetRssiReporting{"CCmdGetRssiReporting"};
inline constexpr CmdKind kGetStatus{"CCmdGetStatus"};
inline constexpr CmdKind kGetString{"CCmdGetString"};
inline constexpr CmdKind kGetWakeConfig{"CCmdGetWakeConfig"};
inline constexpr CmdKind kInstallCert{"CCmdInstallCert"};
inline constexpr CmdKind kLociChange{"CCmdLociChange"};
inline constexpr CmdKind kModuleUpgrade{"CCmdModuleUpgrade"};
inline constexpr CmdKind kNewProvisioningSettings{"CCmdNewProvisioningSettings"};
inline constexpr CmdKind kPersistantNetStats{"CCmdPersistantNetStats"};
inline constexpr CmdKind kPhonebook{"CCmdPhonebook"};
inline constexpr CmdKind kProfileDeletionWorkaround{"CCmdProfileDeletionWorkaround"};
inline constexpr CmdKind kProfileHandler{"CCmdProfileHandler"};
inline constexpr CmdKind kSATRsh{"CCmdSATRsh"};
inline constexpr CmdKind kSetCFUN{"CCmdSetCFUN"};
inline constexpr CmdKind kSetFrequencyBands{"CCmdSetFrequencyBands"};
inline constexpr CmdKind kSetGeneric{"CCmdSetGeneric"};
inline constexpr CmdKind kSetPlmnMode{"CCmdSetPlmnMode"};
inline constexpr CmdKind kSetWakeConfig{"CCmdSetWakeConfig"};
inline constexpr CmdKind kSystemConnection{"CCmdSystemConnection"};
inline constexpr CmdKind kSystemPrepareSleep{"CCmdSystemPrepareSleep"};
inline constexpr CmdKind kSystemRegistration{"CCmdSystemRegistration"};
inline constexpr CmdKind kSystemSetup{"CCmdSystemSetup"};
inline constexpr CmdKind kSystemSimLock{"CCmdSystemSimLock"};
inline constexpr CmdKind kTransferBuffer{"CCmdTransferBuffer"};
inline constexpr CmdKind kTransparentChannelSend{"CCmdTransparentChannelSend"};
inline constexpr CmdKind kUnlockSim{"CCmdUnlockSim"};
inline constexpr CmdKind kSystemRadioLogic{"CmdSystemRadioLogic"};

// Messages.
inline constexpr CmdKind kConfigureSMS{"CCmdConfigureSMS"};
inline constexpr CmdKind kConfigureSMSEx{"CCmdConfigureSMSEx"};
inline constexpr CmdKind kDeleteSMS{"CCmdDeleteSMS"};
inline constexpr CmdKind kDeleteSMSEx{"CCmdDeleteSMSEx"};
inline constexpr CmdKind kIncomingSMS{"CCmdIncomingSMS"};
inline constexpr CmdKind kIncomingSMSEx{"CCmdIncomingSMSEx"};
inline constexpr CmdKind kMessageRelay{"CCmdMessageRelay"};
inline constexpr CmdKind kOutgoingSMS{"CCmdOutgoingSMS"};
inline constexpr CmdKind kOutgoingSMSEx{"CCmdOutgoingSMSEx"};
inline constexpr CmdKind kSMS{"CCmdSMS"};
inline constexpr CmdKind kSmsFilter{"CCmdSmsFilter"};

// Location.
inline constexpr CmdKind kDownloadPredictiveGPSData{"CCmdDownloadPredictiveGPSData"};
inline constexpr CmdKind kGPSAssistanceData{"CCmdGPSAssistanceData"};
inline constexpr CmdKind kGPSAutoSensing{"CCmdGPSAutoSensing"};
inline constexpr CmdKind kGetGPSPosition{"CCmdGetGPSPosition"};
inline constexpr CmdKind kGetGPSStatus{"CCmdGetGPSStatus"};
inline constexpr CmdKind kGetGpsSuplConfig{"CCmdGetGpsSuplConfig"};
inline constexpr CmdKind kGetGpsSupport{"CCmdGetGpsSupport"};
inline constexpr CmdKind kSetGPS{"CCmdSetGPS"};
inline constexpr CmdKind kSetGPSEPH{"CCmdSetGPSEPH"};
inline constexpr CmdKind kSetGpsSuplConfig{"CCmdSetGpsSuplConfig"};

}  // namespace kind
}  // namespace trv
