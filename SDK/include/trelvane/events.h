#pragma once

// The callbacks. Derive from an events class, override what you need and subscribe the object to its type.
//
// Callbacks run on threads of the library, several at a time and in any order; they may call the API. They
// return 0 and must not throw. A completion (On...Complete) gets the object that made the request, which stays
// its owner's. Any other callback gets a new object and new strings, and has to release and free them, as the
// defaults here do.

#include "connection.h"
#include "device.h"
#include "gps.h"
#include "messaging.h"
#include "network.h"
#include "sim.h"

namespace trelvane {

enum MBN_EVENT_TYPE : uint32_t {
    MBN_EVENT_TYPE_INTERFACE_EVENTS = 0,             ///< IMbnInterfaceEvents
    MBN_EVENT_TYPE_PIN_EVENTS = 1,                   ///< IMbnPinEvents
    MBN_EVENT_TYPE_PIN_MANAGER_EVENTS = 2,           ///< IMbnPinManagerEvents
    MBN_EVENT_TYPE_CONNECTION_EVENTS = 3,            ///< IMbnConnectionEvents
    MBN_EVENT_TYPE_RADIO_EVENTS = 4,                 ///< IMbnRadioEvents
    MBN_EVENT_TYPE_REGISTRATION_EVENTS = 5,          ///< IMbnRegistrationEvents
    MBN_EVENT_TYPE_SIGNAL_EVENTS = 6,                ///< IMbnSignalEvents
    MBN_EVENT_TYPE_GPS_EVENTS = 7,                   ///< IMbnGpsEvents
    MBN_EVENT_TYPE_PROFILE_MANAGER_EVENTS = 8,       ///< IMbnConnectionProfileManagerEvents
    MBN_EVENT_TYPE_SMS_EVENTS = 9,                   ///< IMbnSmsEvents
    MBN_EVENT_TYPE_MESSAGE_RELAY_EVENTS = 10,        ///< IMbnMessageRelayEvents
    MBN_EVENT_TYPE_PROVISIONING = 11,                ///< IMbnProvisioningEvents
    MBN_EVENT_TYPE_SAT_UPDATED = 12,                 ///< IMbnSatEvents
    MBN_EVENT_TYPE_MODULE_STATE = 13,                ///< IMbnModuleStateEvents
    MBN_EVENT_TYPE_SUPL_SETTINGS_UPDATE = 14,        ///< IMbnSuplSettingsEvents
    MBN_EVENT_TYPE_MODULE_UPGRADE_EVENTS = 15,       ///< IMbnModuleUpgradeEvents
    MBN_EVENT_TYPE_TRANSPARENT_CHANNEL_EVENTS = 16,  ///< IMbnTransparentChannelEvents
    MBN_EVENT_TYPE_REGISTRATION_EVENTS_EX_1 = 17,    ///< IMbnRegistrationEventsEx_1
    MBN_EVENT_TYPE_SMS_EVENTS_EX_1 = 18,             ///< IMbnSmsEventsEx_1
    MBN_EVENT_TYPE_ASSISTED_GPS_EVENTS = 19,         ///< IMbnAssistedGpsEvents
};

/// The base of the events classes. The library never deletes an events object.
class IMbnEvents {
public:
    /// Slot 0; never called.
    virtual void Reserved0() {}

protected:
    ~IMbnEvents() = default;

    /// Releases an event's object and frees its strings.
    static MbnResult Discard(IMbnBase* object) {
        object->Release();
        return MBN_OK;
    }
    template <class... Strings>
    static MbnResult Discard(IMbnBase* object, MbnString first, Strings... others) {
        MbnFreeString(first);
        return Discard(object, others...);
    }
};

class IMbnEventManager : public IMbnBase {
public:
    /// `events` must be of the class that the MBN_EVENT_TYPE names. False when the type has a subscriber
    /// already.
    virtual bool Subscribe(uint32_t type, IMbnEvents* events) = 0;
    virtual bool IsSubscribed(uint32_t type) = 0;
    /// Null when there is none.
    virtual IMbnEvents* GetSubscription(uint32_t type) = 0;
    /// Gives the subscriber back, or null. It waits for the type's callbacks on other threads, so the object
    /// may be deleted afterwards; do not hold a lock that they take.
    virtual IMbnEvents* Unsubscribe(uint32_t type) = 0;
    /// Asks the service to send the state events again. Does not block; true when the request was sent.
    virtual bool RequestAllEvents() = 0;
};

MBN_EXPORT IMbnEventManager* IMbnEventManagerGetInstance();

class IMbnInterfaceEvents : public IMbnEvents {
public:
    /// The result is in GetVisibleProviders() of that object.
    virtual MbnResult OnScanNetworkComplete(IMbnInterface*, uint32_t /*requestId*/, MbnResult) {
        return MBN_OK;
    }
    virtual MbnResult OnReadyStateChange(IMbnInterfaceEx_2*) { return MBN_OK; }
    /// A line of the module that the service has no use for.
    virtual MbnResult OnCustomUnsolicited(IMbnInterface* device, MbnString line) {
        return Discard(device, line);
    }
};

/// The information is valid during the call. Every request completes exactly once.
class IMbnPinEvents : public IMbnEvents {
public:
    virtual MbnResult OnEnableComplete(IMbnPin*, const PinInformation*, uint32_t /*requestId*/, MbnResult) {
        return MBN_OK;
    }
    virtual MbnResult OnDisableComplete(IMbnPin*, const PinInformation*, uint32_t /*requestId*/, MbnResult) {
        return MBN_OK;
    }
    virtual MbnResult OnEnterComplete(IMbnPin*, const PinInformation*, uint32_t /*requestId*/, MbnResult) {
        return MBN_OK;
    }
    virtual MbnResult OnChangeComplete(IMbnPin*, const PinInformation*, uint32_t /*requestId*/, MbnResult) {
        return MBN_OK;
    }
    virtual MbnResult OnUnblockComplete(IMbnPin*, const PinInformation*, uint32_t /*requestId*/, MbnResult) {
        return MBN_OK;
    }
};

class IMbnPinManagerEvents : public IMbnEvents {
public:
    virtual MbnResult OnPinStateComplete(IMbnPinManager*, const PinInformation*, uint32_t /*requestId*/,
                                         MbnResult) {
        return MBN_OK;
    }
};

class IMbnConnectionEvents : public IMbnEvents {
public:
    virtual MbnResult OnConnectComplete(IMbnConnection*, uint32_t /*requestId*/, MbnResult) { return MBN_OK; }
    virtual MbnResult OnDisconnectComplete(IMbnConnection*, uint32_t /*requestId*/, MbnResult) {
        return MBN_OK;
    }
    virtual MbnResult OnConnectStateChange(IMbnConnection* connection) { return Discard(connection); }
    virtual MbnResult OnSetAutoConnectionStateComplete(IMbnConnection*, uint32_t /*requestId*/, MbnResult) {
        return MBN_OK;
    }
};

class IMbnRadioEvents : public IMbnEvents {
public:
    /// The software state or the switch has changed.
    virtual MbnResult OnRadioStateChange(IMbnRadio* radio) { return Discard(radio); }
    virtual MbnResult OnSetSoftwareRadioStateComplete(IMbnRadio*, uint32_t /*requestId*/, MbnResult) {
        return MBN_OK;
    }
    virtual MbnResult OnSetAutoRadioStateComplete(IMbnRadio*, uint32_t /*requestId*/, MbnResult) {
        return MBN_OK;
    }
    virtual MbnResult OnSetSleepRadioStateComplete(IMbnRadio*, uint32_t /*requestId*/, MbnResult) {
        return MBN_OK;
    }
};

class IMbnRegistrationEvents : public IMbnEvents {
public:
    /// The registration, the operator or the data class has changed.
    virtual MbnResult OnPacketServiceStateChange(IMbnRegistration* registration) {
        return Discard(registration);
    }
    virtual MbnResult OnSetRegisterModeComplete(IMbnRegistration*, uint32_t /*requestId*/, MbnResult) {
        return MBN_OK;
    }
    virtual MbnResult OnAllowManualSelectionModeChange(IMbnRegistration* registration) {
        return Discard(registration);
    }
    /// With the values of GetCurrentBand().
    virtual MbnResult OnGetCurrentBandChange(IMbnRegistration* registration, uint32_t /*bandClass*/,
                                             uint32_t /*centerFrequency*/) {
        return Discard(registration);
    }
};

class IMbnRegistrationEventsEx_1 : public IMbnRegistrationEvents {
public:
    virtual MbnResult OnPsRegistrationStateChange(IMbnRegistrationEx_1* registration) {
        return Discard(registration);
    }
    virtual MbnResult OnCsRegistrationStateChange(IMbnRegistrationEx_1* registration) {
        return Discard(registration);
    }
    virtual MbnResult OnCurrentCellInformationChange(IMbnRegistrationEx_1* registration) {
        return Discard(registration);
    }
};

class IMbnSignalEvents : public IMbnEvents {
public:
    virtual MbnResult OnSignalStateChange(IMbnSignal* signal) { return Discard(signal); }
};

/// A number that is out of its range is -1.
struct GpsSuplNotificationRecord {
    uint32_t messageId;
    int32_t notificationType;  ///< 0 to 3.
    int32_t requestorIdType;   ///< 0 to 7.
    int32_t clientNameType;    ///< 0 to 7.
    MbnString requestorId;
    MbnString clientName;
};

struct GpsCertificateUnknownRecord {
    uint32_t messageId;
    int32_t application;  ///< 1, or -1 for any other.
};

class IMbnGpsEvents : public IMbnEvents {
public:
    virtual MbnResult OnSetModeComplete(IMbnGps*, uint32_t /*requestId*/, MbnResult) { return MBN_OK; }
    virtual MbnResult OnGpsStateChange(IMbnGps* gps) { return Discard(gps); }
    /// The network asks for the position. The record is valid during the call; its strings are the receiver's.
    virtual MbnResult OnGpsSuplNotification(IMbnGps* gps, GpsSuplNotificationRecord* record) {
        return Discard(gps, record->requestorId, record->clientName);
    }
    /// The module does not know the server's certificate.
    virtual MbnResult OnGpsCertificateUnknown(IMbnGps* gps, GpsCertificateUnknownRecord) {
        return Discard(gps);
    }
};

struct SuplSettingsRecord {
    bool suplEnabled;
    bool networkInitiatedAllowed;
    MbnString slpAddress;
    MbnString userName;
    MbnString password;
    MbnString apn;
    MbnString authentication;
    bool automaticProfile;
};

class IMbnSuplSettingsEvents : public IMbnGpsEvents {
public:
    /// The record is valid during the call; its strings are the receiver's.
    virtual MbnResult OnSuplSettingsUpdate(IMbnGps* gps, uint32_t /*profileStatus*/,
                                           SuplSettingsRecord* record) {
        return Discard(gps, record->slpAddress, record->userName, record->password, record->apn,
                       record->authentication);
    }
};

// Three callbacks hand over an array of objects, in two calls. In the first, `*array` is null: point it at room
// for `count` pointers, and return 0. In the second the room is filled, with objects that are yours.

class IMbnConnectionProfileManagerEvents : public IMbnEvents {
public:
    /// An MbnProfileStatus. `array` is null unless it is MBN_PROFILE_SEVERAL_MATCHES. Release the manager in
    /// the last call: the first one is the last when you give no room.
    virtual MbnResult OnProfileStatusChange(IMbnConnectionProfileManager* manager, uint32_t /*status*/,
                                            IMbnConnectionProfile*** /*array*/, uint32_t /*count*/) {
        return Discard(manager);
    }
};

class IMbnSmsEvents : public IMbnEvents {
public:
    /// Slot 1; never called.
    virtual void Reserved1() {}
    virtual MbnResult OnSetSmsConfigurationComplete(IMbnSms*, uint32_t /*requestId*/, MbnResult) {
        return MBN_OK;
    }
    virtual MbnResult OnSmsSendComplete(IMbnSms*, uint32_t /*requestId*/, MbnResult) { return MBN_OK; }
    /// Called twice, also for no messages and when you give no room; after a failure once, with `*array` null.
    virtual MbnResult OnSmsReadComplete(IMbnSms*, IMbnSmsReadMsgPdu*** /*array*/, uint32_t /*count*/,
                                        int16_t /*moreMessages*/, uint32_t /*requestId*/, MbnResult) {
        return MBN_OK;
    }
    virtual MbnResult OnSmsDeleteComplete(IMbnSms*, uint32_t /*requestId*/, MbnResult) { return MBN_OK; }
    /// A message has come, or a storage is full: see GetSmsStatus().
    virtual MbnResult OnSmsStateChange(IMbnSms* sms) { return Discard(sms); }
};

class IMbnSmsEventsEx_1 : public IMbnSmsEvents {
public:
    /// A message to be shown at once. Release `sms` in the second call; without room the library does it.
    virtual MbnResult OnSmsNewClass0Message(IMbnSms*, IMbnSmsReadMsgPdu*** /*array*/, uint32_t /*count*/) {
        return MBN_OK;
    }
};

/// The indexes, the address and the data are valid during the call.
class IMbnMessageRelayEvents : public IMbnEvents {
public:
    virtual MbnResult OnShowAvailableMessagesComplete(IMbnMessageRelay*, uint32_t /*count*/,
                                                      const uint32_t* /*indexes*/, uint32_t /*requestId*/,
                                                      MbnResult) {
        return MBN_OK;
    }
    virtual MbnResult OnReadMessageComplete(IMbnMessageRelay*, uint32_t /*index*/, uint32_t /*addressLength*/,
                                            const MbnChar* /*address*/, uint32_t /*dataLength*/,
                                            const char* /*data*/, uint32_t /*requestId*/, MbnResult) {
        return MBN_OK;
    }
    virtual MbnResult OnSendMessageComplete(IMbnMessageRelay*, uint32_t /*requestId*/, MbnResult) {
        return MBN_OK;
    }
    virtual MbnResult OnSendTestMessageComplete(IMbnMessageRelay*, uint32_t /*requestId*/, MbnResult) {
        return MBN_OK;
    }
    virtual MbnResult OnDeleteMessageComplete(IMbnMessageRelay*, uint32_t /*requestId*/, MbnResult) {
        return MBN_OK;
    }
    virtual MbnResult OnNewMessageReceived(IMbnMessageRelay* relay, uint32_t /*index*/) {
        return Discard(relay);
    }
};

class IMbnProvisioningEvents : public IMbnEvents {
public:
    /// The operator has sent settings; answer with VerifyProvisioningDocument().
    virtual MbnResult OnNewProvisioningDocument(IMbnProvisioning* provisioning, uint32_t /*documentId*/,
                                                bool /*pinRequested*/) {
        return Discard(provisioning);
    }
};

class IMbnSatEvents : public IMbnEvents {
public:
    /// The SIM has changed its files.
    virtual MbnResult OnSatUpdated(IMbnInterfaceEx_1*) { return MBN_OK; }
};

class IMbnModuleStateEvents : public IMbnEvents {
public:
    /// The module, or the connection to the service, has come or gone.
    virtual MbnResult OnModuleStateChange(IMbnDiagnosis* diagnosis) { return Discard(diagnosis); }
};

/// The pointers are valid during the call; the strings are the receiver's.
class IMbnModuleUpgradeEvents : public IMbnEvents {
public:
    virtual MbnResult OnUpgradeNotification(IMbnModuleUpgrade* upgrade, uint32_t /*upgradeType*/,
                                            MbnString* model, MbnString* targetConfiguration,
                                            MbnString* currentConfiguration) {
        return Discard(upgrade, *model, *targetConfiguration, *currentConfiguration);
    }
    /// The kind is 0 when the upgrade is ready, 1 when its activation needs an answer, 2 when it is activated.
    virtual MbnResult OnUpgradeResultNotification(IMbnModuleUpgrade* upgrade, uint32_t /*kind*/,
                                                  MbnString* model) {
        return Discard(upgrade, *model);
    }
    virtual MbnResult OnUpgradeProgress(IMbnModuleUpgrade* upgrade, uint32_t /*filePercent*/,
                                        uint32_t /*totalPercent*/) {
        return Discard(upgrade);
    }
    /// Firmware chosen by the network: the kind is 0 for the question and 1, with empty texts, for the
    /// activation.
    virtual MbnResult OnNdfuNotification(IMbnModuleUpgrade* upgrade, uint32_t /*kind*/, MbnString* model,
                                         MbnString* operatorDomain, MbnString* homePlmn) {
        return Discard(upgrade, *model, *operatorDomain, *homePlmn);
    }
};

class IMbnTransparentChannelEvents : public IMbnEvents {
public:
    virtual MbnResult OnTransparentChannelSendComplete(uint32_t /*requestId*/, MbnResult) { return MBN_OK; }
};

class IMbnAssistedGpsEvents : public IMbnEvents {
public:
    /// Answer with AllowAssistedGpsDataDownload().
    virtual MbnResult OnAssistedGpsDataRequest(IMbnAssistedGpsData* data) { return Discard(data); }
};

}  // namespace trelvane
