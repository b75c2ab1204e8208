// The events that the service sends every client, with any id and payload, turned into the calls of a
// subscriber for each event type. The subscribers keep the rules of the callbacks: all they are given they
// free.

#include <cstdlib>

#include "SDK/event_dispatch.h"
#include "SDK/subscriptions.h"
#include "protocol/ids.h"

namespace {

using namespace trelvane;

/// Takes the array of profiles in its two calls, and frees it.
struct ProfileSink final : IMbnConnectionProfileManagerEvents {
    MbnResult OnProfileStatusChange(IMbnConnectionProfileManager* manager, uint32_t,
                                    IMbnConnectionProfile*** array, uint32_t count) override {
        if (array && !*array) {
            *array = new IMbnConnectionProfile*[count];
            return MBN_OK;
        }
        if (array) {
            for (uint32_t i = 0; i < count; ++i)
                (*array)[i]->Release();
            delete[] * array;
        }
        manager->Release();
        return MBN_OK;
    }
};

/// The same for a class 0 message.
struct SmsSink final : IMbnSmsEventsEx_1 {
    MbnResult OnSmsNewClass0Message(IMbnSms* sms, IMbnSmsReadMsgPdu*** array, uint32_t count) override {
        if (!*array) {
            *array = new IMbnSmsReadMsgPdu*[count];
            return MBN_OK;
        }
        for (uint32_t i = 0; i < count; ++i)
            (*array)[i]->Release();
        delete[] * array;
        sms->Release();
        return MBN_OK;
    }
};

IMbnInterfaceEvents g_interface;
IMbnPinEvents g_pin;
IMbnPinManagerEvents g_pinManager;
IMbnConnectionEvents g_connection;
IMbnRadioEvents g_radio;
IMbnRegistrationEvents g_registration;
IMbnSignalEvents g_signal;
IMbnGpsEvents g_gps;
ProfileSink g_profiles;
IMbnSmsEvents g_sms;
IMbnMessageRelayEvents g_relay;
IMbnProvisioningEvents g_provisioning;
IMbnSatEvents g_sat;
IMbnModuleStateEvents g_moduleState;
IMbnSuplSettingsEvents g_supl;
IMbnModuleUpgradeEvents g_upgrade;
IMbnTransparentChannelEvents g_channel;
IMbnRegistrationEventsEx_1 g_registrationEx;
SmsSink g_smsEx;
IMbnAssistedGpsEvents g_assistedGps;

/// Those that change which of the others is called, and so come and go.
constexpr std::pair<MBN_EVENT_TYPE, IMbnEvents*> kExtended[] = {
    {MBN_EVENT_TYPE_REGISTRATION_EVENTS_EX_1, &g_registrationEx},
    {MBN_EVENT_TYPE_SMS_EVENTS_EX_1, &g_smsEx},
    {MBN_EVENT_TYPE_SUPL_SETTINGS_UPDATE, &g_supl},
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::pair<MBN_EVENT_TYPE, IMbnEvents*> always[] = {
        {MBN_EVENT_TYPE_INTERFACE_EVENTS, &g_interface},
        {MBN_EVENT_TYPE_PIN_EVENTS, &g_pin},
        {MBN_EVENT_TYPE_PIN_MANAGER_EVENTS, &g_pinManager},
        {MBN_EVENT_TYPE_CONNECTION_EVENTS, &g_connection},
        {MBN_EVENT_TYPE_RADIO_EVENTS, &g_radio},
        {MBN_EVENT_TYPE_REGISTRATION_EVENTS, &g_registration},
        {MBN_EVENT_TYPE_SIGNAL_EVENTS, &g_signal},
        {MBN_EVENT_TYPE_GPS_EVENTS, &g_gps},
        {MBN_EVENT_TYPE_PROFILE_MANAGER_EVENTS, &g_profiles},
        {MBN_EVENT_TYPE_SMS_EVENTS, &g_sms},
        {MBN_EVENT_TYPE_MESSAGE_RELAY_EVENTS, &g_relay},
        {MBN_EVENT_TYPE_PROVISIONING, &g_provisioning},
        {MBN_EVENT_TYPE_SAT_UPDATED, &g_sat},
        {MBN_EVENT_TYPE_MODULE_STATE, &g_moduleState},
        {MBN_EVENT_TYPE_MODULE_UPGRADE_EVENTS, &g_upgrade},
        {MBN_EVENT_TYPE_TRANSPARENT_CHANNEL_EVENTS, &g_channel},
        {MBN_EVENT_TYPE_ASSISTED_GPS_EVENTS, &g_assistedGps},
    };
    IMbnEventManager* manager = IMbnEventManagerGetInstance();
    for (const auto& [type, events] : always)
        manager->Subscribe(type, events);
    // The library's thread keeps trying to reach a service until the process is gone, and on the stand-in PC
    // it reads the settings through statics that exit() would destroy under it. A client process ends as
    // abruptly.
    std::atexit([] { std::_Exit(0); });
    return 0;
}

/// The first byte picks the event, just past the last that the service sends included, and which of the
/// extended subscribers are there; the rest is the payload.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    constexpr uint32_t kEventCount = trv::TRV_EVENT_GPS_ASSISTANCE_DATA_EVENT - trv::TRV_EVENT_MODULE_STATE + 2;
    const uint32_t eventId = trv::TRV_EVENT_MODULE_STATE + data[0] % kEventCount;

    IMbnEventManager* manager = IMbnEventManagerGetInstance();
    for (size_t i = 0; i < std::size(kExtended); ++i) {
        if (data[1] >> i & 1)
            manager->Subscribe(kExtended[i].first, kExtended[i].second);
    }
    trv::CoreMulticastHandler::HandleMulticastMessage(
        trv::CommandPacket::Event(eventId, {data + 2, data + size}));
    for (const auto& [type, events] : kExtended)
        manager->Unsubscribe(type);
    return 0;
}
