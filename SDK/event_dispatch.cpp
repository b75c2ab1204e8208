#include "SDK/event_dispatch.h"

#include "SDK/method.h"
#include "SDK/parsers.h"
#include "SDK/profile.h"
#include "SDK/registration.h"
#include "SDK/sms_message.h"
#include "platform/text.h"
#include "protocol/module_types.h"

namespace trv {
namespace {

constexpr const char* kFunction = "CoreMulticastHandler::HandleMulticastMessage";

/// Whether the subscriber is asked for again once its object is made. The extended registration events and the
/// assisted-data question go out at once.
enum Check { kRecheck, kDirect };

/// Gives `call` the subscriber of the type, if there is one, and a new object for it.
template <class Events, class Interface, class Call>
void Deliver(MBN_EVENT_TYPE type, Interface* (*factory)(), Call call, const char* function = kFunction,
             Check check = kRecheck) {
    const Subscriber<Events> subscriber{type};
    if (!subscriber)
        return;
    Owned<Interface> object{factory()};
    if (!object || (check == kRecheck && !subscriber.StillSubscribed(function)))
        return;
    // Some events call twice with one object; a receiver that releases it too early must not free it.
    const auto keepAlive = dynamic_cast<ApiObject&>(*object).shared_from_this();
    call(subscriber, object.release());
}

/// For the events whose arguments are plain values.
template <Check check = kRecheck, class Events, class Interface, class Made, class... Args>
void Notify(MBN_EVENT_TYPE type, MbnResult (Events::*slot)(Interface*, Args...), Made* (*factory)(),
            std::type_identity_t<Args>... arguments) {
    Deliver<Events>(
        type, factory, [&](const auto& subscriber, Made* object) { (*subscriber.*slot)(object, arguments...); },
        kFunction, check);
}

template <class... Args>
void NotifyRegistration(MbnResult (IMbnRegistrationEvents::*slot)(IMbnRegistration*, Args...),
                        std::type_identity_t<Args>... arguments) {
    Notify(MBN_EVENT_TYPE_REGISTRATION_EVENTS, slot, IMbnRegistrationGetNew, arguments...);
    Notify<kDirect>(MBN_EVENT_TYPE_REGISTRATION_EVENTS_EX_1, slot, IMbnRegistrationGetNew, arguments...);
}

void NotifyRegistrationEx(MbnResult (IMbnRegistrationEventsEx_1::*slot)(IMbnRegistrationEx_1*)) {
    Notify<kDirect>(MBN_EVENT_TYPE_REGISTRATION_EVENTS_EX_1, slot, IMbnRegistrationGetNewEx_1);
}

void OnBandChange(PayloadReader in) {
    const uint32_t band = in.U32(), frequency = in.U32();
    if (const auto bandClass = BandClassOf(band)) {
        NotifyRegistration(&IMbnRegistrationEvents::OnGetCurrentBandChange, *bandClass, frequency);
    } else {
        LOG_AS(kFunction, log::kWarning, "Unknown band received in unsolicited current band request, band: %d",
               band);
    }
}

void OnCustomUnsolicited(PayloadReader in) {
    Deliver<IMbnInterfaceEvents>(MBN_EVENT_TYPE_INTERFACE_EVENTS, IMbnInterfaceGetInstance,
                                 [&](const auto& subscriber, IMbnInterface* device) {
                                     subscriber->OnCustomUnsolicited(device,
                                                                     ApiString{in.TextOrRest()}.Release());
                                 });
}

void OnProvisioningDocument(PayloadReader in) {
    const uint32_t id = in.U32(), pinRequested = in.U32();
    Notify(MBN_EVENT_TYPE_PROVISIONING, &IMbnProvisioningEvents::OnNewProvisioningDocument,
           IMbnProvisioningGetNew, id, pinRequested == 1);
}

template <class Call>
void DeliverToGps(const char* function, Call call) {
    for (const auto type : {MBN_EVENT_TYPE_GPS_EVENTS, MBN_EVENT_TYPE_SUPL_SETTINGS_UPDATE})
        Deliver<IMbnGpsEvents>(type, IMbnGpsGetNew, call, function);
}

void DoOnGpsStateChangeCallback() {
    DeliverToGps(__func__, [](const auto& subscriber, IMbnGps* gps) { subscriber->OnGpsStateChange(gps); });
}

void DoOnGpsSuplNotificationCallback(const PayloadReader& payload) {
    DeliverToGps(__func__, [&](const auto& subscriber, IMbnGps* gps) {
        PayloadReader in = payload;
        const auto upTo = [&in](uint32_t highest) {
            const uint32_t value = in.U32();
            return value <= highest ? static_cast<int32_t>(value) : -1;
        };
        GpsSuplNotificationRecord record{in.U32(), upTo(3), upTo(7), upTo(7)};
        ApiString requestor{in.Text16()}, client{in.Text16()};
        record.requestorId = requestor.Release();
        record.clientName = client.Release();
        subscriber->OnGpsSuplNotification(gps, &record);
    });
}

void DoOnGpsCertificateUnknownCallback(PayloadReader in) {
    const GpsCertificateUnknownRecord record{in.U32(), in.U32() == 1 ? 1 : -1};
    DeliverToGps(__func__, [&](const auto& subscriber, IMbnGps* gps) {
        subscriber->OnGpsCertificateUnknown(gps, record);
    });
}

void OnSuplSettings(PayloadReader in) {
    const auto call = [&](const auto& subscriber, IMbnGps* gps) {
        const uint32_t status = in.U32(), enabled = in.U32(), allowed = in.U32();
        ApiString slp{in.Text()}, user{in.Text()}, password{in.Text()}, apn{in.Text()},
            authentication{in.Text()};
        in.Align();
        SuplSettingsRecord record{enabled == 1,
                                  allowed == 1,
                                  slp.Release(),
                                  user.Release(),
                                  password.Release(),
                                  apn.Release(),
                                  authentication.Release(),
                                  in.U32() == 1};
        subscriber->OnSuplSettingsUpdate(gps, status, &record);
    };
    Deliver<IMbnSuplSettingsEvents>(MBN_EVENT_TYPE_SUPL_SETTINGS_UPDATE, IMbnGpsGetNew, call);
}

template <class Call>
void DeliverToUpgrade(Call call) {
    Deliver<IMbnModuleUpgradeEvents>(MBN_EVENT_TYPE_MODULE_UPGRADE_EVENTS, IMbnModuleUpgradeGetNew, call);
}

void OnUpgradeNotice(PayloadReader in, decltype(&IMbnModuleUpgradeEvents::OnUpgradeNotification) slot) {
    DeliverToUpgrade([&](const auto& subscriber, IMbnModuleUpgrade* upgrade) {
        const uint32_t value = in.U32();
        ApiString first{in.Text16()}, second{in.Text16()}, third{in.Text16()};
        MbnString texts[] = {first.Release(), second.Release(), third.Release()};
        (*subscriber.*slot)(upgrade, value, &texts[0], &texts[1], &texts[2]);
    });
}

void OnUpgradeResult(PayloadReader in) {
    DeliverToUpgrade([&](const auto& subscriber, IMbnModuleUpgrade* upgrade) {
        const uint32_t kind = in.U32();
        MbnString model = ApiString{in.Text16()}.Release();
        subscriber->OnUpgradeResultNotification(upgrade, kind, &model);
    });
}

void OnUpgradeProgress(PayloadReader in) {
    const uint32_t file = in.U32(), total = in.U32();
    Notify(MBN_EVENT_TYPE_MODULE_UPGRADE_EVENTS, &IMbnModuleUpgradeEvents::OnUpgradeProgress,
           IMbnModuleUpgradeGetNew, file, total);
}

void OfferProfiles(const Subscriber<IMbnConnectionProfileManagerEvents>& subscriber,
                   IMbnConnectionProfileManager* manager, PayloadReader in) {
    std::vector<Owned<IMbnConnectionProfile>> profiles;
    for (uint32_t announced = in.U32(); announced > 0; --announced) {
        ProfileEntry entry = ProfileEntry::Read(in);
        if (!in.Ok())
            break;
        profiles.push_back(MakeProfile(std::move(entry)));
    }

    const auto count = static_cast<uint32_t>(profiles.size());
    IMbnConnectionProfile** array = nullptr;
    subscriber->OnProfileStatusChange(manager, MBN_PROFILE_SEVERAL_MATCHES, &array, count);
    if (!array)
        return;
    if (!subscriber.StillSubscribed(kFunction))
        return manager->Release();
    for (uint32_t i = 0; i < count; ++i)
        array[i] = profiles[i].release();
    subscriber->OnProfileStatusChange(manager, MBN_PROFILE_SEVERAL_MATCHES, &array, count);
}

void OnProfileStatus(PayloadReader in) {
    static constexpr Translation kStatuses[] = {
        {NO_PROFILE_SET, MBN_PROFILE_NOT_SET},
        {NO_AUTO_PROFILE_MATCH_FOUND, MBN_PROFILE_NO_MATCH},
        {AUTO_PROFILE_SET, MBN_PROFILE_AUTOMATIC},
        {MANUAL_PROFILE_SET, MBN_PROFILE_MANUAL},
        {MULTIPLE_AUTO_PROFILE_MATCHES_FOUND, MBN_PROFILE_SEVERAL_MATCHES},
    };
    const uint32_t status = ToApi(kStatuses, in.U32()).value_or(MBN_PROFILE_OTHER);
    const auto call = [&](const auto& subscriber, IMbnConnectionProfileManager* manager) {
        if (status == MBN_PROFILE_SEVERAL_MATCHES)
            OfferProfiles(subscriber, manager, in);
        else
            subscriber->OnProfileStatusChange(manager, status, nullptr, 0);
    };
    Deliver<IMbnConnectionProfileManagerEvents>(MBN_EVENT_TYPE_PROFILE_MANAGER_EVENTS,
                                                IMbnConnectionProfileManagerGetNew, call);
}

void OnSmsStateChange() {
    const bool extended = IsSubscribed(MBN_EVENT_TYPE_SMS_EVENTS_EX_1);
    Notify(extended ? MBN_EVENT_TYPE_SMS_EVENTS_EX_1 : MBN_EVENT_TYPE_SMS_EVENTS,
           &IMbnSmsEvents::OnSmsStateChange, IMbnSmsGetNew);
}

/// A message that the module did not store comes as its length and its line in UTF-16, with no index.
SmsPduMessageRecord ReadNewMessage(PayloadReader in) {
    constexpr uint32_t kNotStored = 0xFFFFFFFF;
    if (PayloadReader line = in; line.U32() == kNotStored)
        return {.pdu = Narrow(line.Units(line.U32()))};
    return SmsPduMessageRecord::Read(in);
}

void OfferClass0Message(const Subscriber<IMbnSmsEventsEx_1>& subscriber, IMbnSms* sms,
                        const SmsPduMessageRecord& record) {
    auto message = MakeSmsMessage({.status = record.status, .pdu = record.pdu});
    IMbnSmsReadMsgPdu** array = nullptr;
    if (subscriber->OnSmsNewClass0Message(sms, &array, 1) != MBN_OK || !array) {
        CheckCallback(kFunction, E_MBN_FAILURE);
        return sms->Release();
    }
    if (!subscriber.StillSubscribed(kFunction))
        return sms->Release();
    array[0] = message.release();
    subscriber->OnSmsNewClass0Message(sms, &array, 1);
}

void OnNewMessage(PayloadReader in) {
    const SmsPduMessageRecord record = ReadNewMessage(in);
    if (!IsSubscribed(MBN_EVENT_TYPE_SMS_EVENTS_EX_1) || !IsClass0Message(record.pdu))
        return OnSmsStateChange();
    Deliver<IMbnSmsEventsEx_1>(
        MBN_EVENT_TYPE_SMS_EVENTS_EX_1, IMbnSmsGetNew,
        [&](const auto& subscriber, IMbnSms* sms) { OfferClass0Message(subscriber, sms, record); });
}

}  // namespace

void CoreMulticastHandler::HandleMulticastMessage(const CommandPacket& event) {
    LOG_INFO("Received a multicast message with PacketId: %d, PacketSize: %d, CmdType: %d, CmdId: %d",
             event.PacketId, kPacketHeaderSize + event.payload.size(), event.CmdType, event.CmdId);
    PayloadReader in{event.payload};
    switch (event.CmdId) {
    case TRV_EVENT_MODULE_STATE:
    case TRV_EVENT_INITIALIZATION_DONE:
        return Notify(MBN_EVENT_TYPE_MODULE_STATE, &IMbnModuleStateEvents::OnModuleStateChange,
                      IMbnDiagnosisGetNew);
    case TRV_EVENT_CFUN_UPDATE:
    case TRV_EVENT_W_DISABLE:
        return Notify(MBN_EVENT_TYPE_RADIO_EVENTS, &IMbnRadioEvents::OnRadioStateChange, IMbnRadioGetNew);
    case TRV_EVENT_SIMLOCK:
        return Notify(MBN_EVENT_TYPE_INTERFACE_EVENTS, &IMbnInterfaceEvents::OnReadyStateChange,
                      IMbnInterfaceGetInstanceEx_2);
    case TRV_EVENT_CUSTOM_UNSOLICITED:
        return OnCustomUnsolicited(in);
    case TRV_EVENT_SAT_REFRESH:
        return Notify(MBN_EVENT_TYPE_SAT_UPDATED, &IMbnSatEvents::OnSatUpdated, IMbnInterfaceGetInstanceEx_1);

    case TRV_EVENT_NET_REGISTRATION:
        return NotifyRegistration(&IMbnRegistrationEvents::OnPacketServiceStateChange);
    case TRV_EVENT_ALLOW_MANUAL_SELECTION_MODE:
        return NotifyRegistration(&IMbnRegistrationEvents::OnAllowManualSelectionModeChange);
    case TRV_EVENT_CURRENT_BAND_CHANGE:
        return OnBandChange(in);
    case TRV_EVENT_PS_REGISTRATION_STATE:
        return NotifyRegistrationEx(&IMbnRegistrationEventsEx_1::OnPsRegistrationStateChange);
    case TRV_EVENT_CS_REGISTRATION_STATE:
        return NotifyRegistrationEx(&IMbnRegistrationEventsEx_1::OnCsRegistrationStateChange);
    case TRV_EVENT_CURRENT_CELL_INFO:
        return NotifyRegistrationEx(&IMbnRegistrationEventsEx_1::OnCurrentCellInformationChange);
    case TRV_EVENT_RSSI:
        return Notify(MBN_EVENT_TYPE_SIGNAL_EVENTS, &IMbnSignalEvents::OnSignalStateChange, IMbnSignalGetNew);

    case TRV_EVENT_CONNECTION:
        return Notify(MBN_EVENT_TYPE_CONNECTION_EVENTS, &IMbnConnectionEvents::OnConnectStateChange,
                      IMbnConnectionGetNew);
    case TRV_EVENT_PROFILE_STATUS:
        return OnProfileStatus(in);
    case TRV_EVENT_NEW_PROVISIONING_DOCUMENT:
        return OnProvisioningDocument(in);

    case TRV_EVENT_SMS_STORAGE_FULL:
        return OnSmsStateChange();
    case TRV_EVENT_NEW_SMS_MSG:
        return OnNewMessage(in);
    case TRV_EVENT_MSG_RELAY_NEW_MSG_RECEIVED:
        return Notify(MBN_EVENT_TYPE_MESSAGE_RELAY_EVENTS, &IMbnMessageRelayEvents::OnNewMessageReceived,
                      IMbnMessageRelayGetNew, in.U32());

    case TRV_EVENT_GPS_STATUS:
        return DoOnGpsStateChangeCallback();
    case TRV_EVENT_GPS_SUPL_NOTIFICATION:
        return DoOnGpsSuplNotificationCallback(in);
    case TRV_EVENT_GPS_CERTIFICATE_UNKNOWN:
        return DoOnGpsCertificateUnknownCallback(in);
    case TRV_EVENT_SUPL_SETTINGS_UPDATE:
        return OnSuplSettings(in);
    case TRV_EVENT_GPS_ASSISTANCE_DATA_EVENT:
        return Notify<kDirect>(MBN_EVENT_TYPE_ASSISTED_GPS_EVENTS,
                               &IMbnAssistedGpsEvents::OnAssistedGpsDataRequest, IMbnAssistedGpsDataGetNew);

    case TRV_EVENT_UPGRADE_NOTIF:
        return OnUpgradeNotice(in, &IMbnModuleUpgradeEvents::OnUpgradeNotification);
    case TRV_EVENT_NDFU_NOTIF:
        return OnUpgradeNotice(in, &IMbnModuleUpgradeEvents::OnNdfuNotification);
    case TRV_EVENT_UPGRADE_PROGRESS:
        return OnUpgradeProgress(in);
    case TRV_EVENT_UPGRADE_RESULT_NOTIF:
        return OnUpgradeResult(in);

    default:
        LOG_INFO("Unhandled core event, cmdId: %d", event.CmdId);
    }
}

}  // namespace trv
