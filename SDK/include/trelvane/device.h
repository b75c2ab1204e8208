#pragma once

// The module as a whole.

#include "sim.h"

namespace trelvane {

/// The strings belong to the caller. One that could not be read says "<Error getting ...>".
struct InterfaceCapability {
    uint32_t cellularClass;  ///< 1: GSM.
    uint32_t voiceClass;     ///< 1: no voice.
    uint32_t deviceClass;    ///< 1.
    uint32_t simClass;       ///< 2: removable.
    uint32_t dataClass;      ///< MbnDataClass bits.
    uint32_t bandClass;      ///< Band n is the bit 1 << n; a GSM band counts as the WCDMA band at its place.
    uint32_t cdmaBandClass;  ///< 0.
    uint32_t smsCaps;        ///< 3: sends and receives PDUs.
    uint32_t controlCaps;    ///< 3: manual selection and a radio switch.
    MbnString deviceId;
    MbnString manufacturer;
    MbnString model;
    MbnString firmwareVersion;
    MbnString driverVersion;
    MbnString customizationVersion;
    int32_t maxConnections;  ///< 1.
};

struct InterfaceCapabilityEx_2 {
    uint32_t cellularClass;
    uint32_t voiceClass;
    uint32_t deviceClass;
    uint32_t simClass;
    uint32_t dataClass;
    MbnString customDataClass;  ///< What MBN_DATA_CUSTOM stands for, or null.
    uint32_t bandClass;
    uint32_t cdmaBandClass;
    MbnString customBandClass;  ///< Null.
    uint32_t smsCaps;
    uint32_t controlCaps;
    MbnString deviceId;
    MbnString manufacturer;
    MbnString model;
    MbnString firmwareVersion;
    MbnString driverVersion;
    MbnString customizationVersion;
    int32_t maxConnections;
};

enum MbnProviderState : uint32_t {
    MBN_PROVIDER_UNKNOWN = 0,
    MBN_PROVIDER_HOME = 1,
    MBN_PROVIDER_FORBIDDEN = 2,
    MBN_PROVIDER_VISIBLE = 8,
};

struct ProviderRecord {
    MbnString providerId;
    uint32_t providerState;  ///< An MbnProviderState.
    MbnString providerName;
    uint32_t dataClass;  ///< MbnDataClass bits.
};

enum MbnReadyState : uint32_t {
    MBN_READY_OFF = 0,  ///< Also when the service or the module cannot be asked.
    MBN_READY_INITIALIZED = 1,
    MBN_READY_SIM_NOT_INSERTED = 2,
    MBN_READY_BAD_SIM = 3,
    MBN_READY_FAILURE = 4,
    MBN_READY_LOCKED = 6,
    MBN_READY_BLOCKED = 7,
};

/// Each of the four interface objects keeps the result of its own scans.
class IMbnInterface : public IMbnBase {
public:
    /// Makes eight requests, and returns 0 even when they fail.
    virtual MbnResult GetInterfaceCapability(InterfaceCapability* capability) = 0;
    /// A list of what the last scan found, or E_MBN_NO_SCAN_RESULT. Does not block.
    virtual MbnResult GetVisibleProviders(uint32_t* ageInSeconds, ProviderRecord* providers,
                                          uint32_t* count) = 0;
    /// OnScanNetworkComplete of MBN_EVENT_TYPE_INTERFACE_EVENTS, up to two minutes later.
    virtual MbnResult ScanNetwork(uint32_t* requestId) = 0;
    /// An MbnReadyState. A request that fails gives 0 too, with the state that the error stands for.
    virtual MbnResult GetReadyState(uint32_t* state) = 0;
    /// Does not block.
    virtual MbnResult GetSubscriberInformation(IMbnSubscriberInformation** information) = 0;
    /// The command has to end in "\r\n"; a time-out of 0 is two minutes, and the service cuts one beyond five
    /// minutes to five. The answer is null when there is none, and is the error line when the module fails with
    /// a CME or CMS error.
    virtual MbnResult SendAtCommand(const MbnChar* command, MbnString* answer, uint32_t timeoutMs) = 0;
    /// Restarts the module, which is then away for a while.
    virtual MbnResult ResetModule() = 0;
    /// Replaces the scan result with copies of these records. Does not block.
    virtual void SetVisibleProviders(const ProviderRecord* providers, uint32_t count) = 0;
    /// The same, but it takes over the records' strings.
    virtual void StoreScanResult(ProviderRecord* providers, uint32_t count) = 0;
};

class IMbnInterfaceEx_1 : public IMbnInterface {
public:
    /// Does not block.
    virtual MbnResult GetSubscriberInformationEx_1(IMbnSubscriberInformationEx_1** information) = 0;
};

class IMbnInterfaceEx_2 : public IMbnInterfaceEx_1 {
public:
    /// GetInterfaceCapability() that also tells of HSPA Evolution.
    virtual MbnResult GetInterfaceCapabilityEx_2(InterfaceCapabilityEx_2* capability) = 0;
};

class IMbnInterfaceEx_3 : public IMbnInterfaceEx_2 {
public:
    virtual MbnResult GetHardwareVersion(MbnString* version) = 0;
};

/// Texts of the module's firmware.
class IMbnDeviceInformation : public IMbnBase {
public:
    virtual MbnResult GetFirmwareProduct(MbnString* product) = 0;
    virtual MbnResult GetNetworkCustomizationVersion(MbnString* version) = 0;
    virtual MbnResult GetCurrentNetworkSetting(MbnString* setting) = 0;
};

enum MbnModuleState : uint32_t {
    MBN_MODULE_ABSENT = 0,
    MBN_MODULE_INITIALIZING = 1,
    MBN_MODULE_READY = 2,
};

struct ModuleStateInfo {
    uint32_t moduleState;  ///< An MbnModuleState.
    bool systemAsleep;
};

class IMbnDiagnosis : public IMbnBase {
public:
    /// Without a connection to the service it returns 0 and calls the module absent.
    virtual MbnResult GetModuleState(ModuleStateInfo* state) = 0;
};

class IMbnProvisioning : public IMbnBase {
public:
    /// Answers OnNewProvisioningDocument: 1 lets the module install the operator's settings.
    virtual MbnResult VerifyProvisioningDocument(uint32_t documentId, uint8_t allow, const MbnChar* pin) = 0;
};

/// The module wakes the PC with cause 1 and method 2; the other pairs switch that off.
struct WakeConfiguration {
    uint32_t cause;   ///< 0 or 1.
    uint32_t method;  ///< 0 or 2.
};

/// A method that the module does not have.
constexpr uint32_t TRV_MBN_WAKE_METHOD_MAIN_IF = 1;

/// MBN_ERROR_NOT_SUPPORTED when the module cannot wake the PC.
class IMbnWake : public IMbnBase {
public:
    virtual MbnResult GetWakeConfiguration(WakeConfiguration* configuration) = 0;
    virtual MbnResult SetWakeConfiguration(WakeConfiguration configuration) = 0;
};

struct UpgradeInfo {
    uint32_t upgradeType;
    uint32_t upgradeState;  ///< 0 nothing pending, 1 offered, 2 being sent, 3 sent, 4 not known yet.
    MbnString model;
    MbnString targetConfiguration;
    MbnString currentConfiguration;
};

/// These block for at most 20 s. The flag is the user's answer: 1 for yes, 0 for no.
class IMbnModuleUpgrade : public IMbnBase {
public:
    /// The caller frees the strings also after a failure, when they say "Unknown".
    virtual MbnResult GetUpgradeInfo(UpgradeInfo* info) = 0;
    /// Answers OnUpgradeNotification.
    virtual MbnResult VerifyUpgrade(uint8_t flag) = 0;
    /// Answers OnUpgradeResultNotification.
    virtual MbnResult VerifyUpgradeActivation(uint8_t flag) = 0;
    /// Answers OnNdfuNotification.
    virtual MbnResult VerifyNDFUActivation(uint8_t flag) = 0;
};

/// Only the result comes back, not the module's answer. Blocks of more than 2048 bytes go one at a time.
class IMbnTransparentChannel : public IMbnBase {
public:
    /// Blocks until the module has taken the block, for at most 60 s after the upload. `requestId` is not used.
    virtual MbnResult TransparentChannelSend(const uint8_t* data, int32_t length, uint32_t* requestId) = 0;
    /// OnTransparentChannelSendComplete, if anyone subscribes. It still blocks for more than 2048 bytes.
    virtual MbnResult TransparentChannelSendAsync(const uint8_t* data, int32_t length, uint32_t* requestId) = 0;
};

MBN_EXPORT IMbnInterface* IMbnInterfaceGetInstance();
MBN_EXPORT IMbnInterfaceEx_1* IMbnInterfaceGetInstanceEx_1();
MBN_EXPORT IMbnInterfaceEx_2* IMbnInterfaceGetInstanceEx_2();
MBN_EXPORT IMbnInterfaceEx_3* IMbnInterfaceGetInstanceEx_3();
MBN_EXPORT IMbnDeviceInformation* IMbnDeviceInformationGetNew();
MBN_EXPORT IMbnDiagnosis* IMbnDiagnosisGetNew();
MBN_EXPORT IMbnProvisioning* IMbnProvisioningGetNew();
MBN_EXPORT IMbnWake* IMbnWakeGetNew();
MBN_EXPORT IMbnModuleUpgrade* IMbnModuleUpgradeGetNew();
MBN_EXPORT IMbnTransparentChannel* IMbnTransparentChannelGetNew();

}  // namespace trelvane
