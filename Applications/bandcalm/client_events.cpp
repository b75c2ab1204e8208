#include "Applications/bandcalm/client_events.h"

#include "Applications/bandcalm/words.h"
#include "SDK/owned_string.h"
#include "debuglog/log.h"

namespace trv {
namespace {

using namespace trelvane;

constexpr MbnResult kUnexpectedValue = 1;

constexpr Word kRegisterStates[] = {
    {MBN_REGISTRATION_UNKNOWN, "Unknown."},     {MBN_REGISTRATION_NONE, "Not registered."},
    {MBN_REGISTRATION_SEARCHING, "Searching."}, {MBN_REGISTRATION_HOME, "Home."},
    {MBN_REGISTRATION_ROAMING, "Roaming."},     {MBN_REGISTRATION_DENIED, "Denied"},
};

constexpr Word kDataClasses[] = {
    {MBN_DATA_NONE, "Unknown."}, {MBN_DATA_GPRS, "GPRS."},   {MBN_DATA_EDGE, "EDGE."},
    {MBN_DATA_UMTS, "UMTS."},    {MBN_DATA_HSDPA, "HSDPA."},
};

constexpr Word kBandClasses[] = {
    {0, " No longer connected"},
    {0x2, " Now on band MBN_BAND_CLASS_I"},
    {0x4, " Now on band MBN_BAND_CLASS_II"},
    {0x8, " Now on band MBN_BAND_CLASS_III"},
    {0x10, " Now on band MBN_BAND_CLASS_IV"},
    {0x20, " Now on band MBN_BAND_CLASS_V"},
    {0x40, " Now on band MBN_BAND_CLASS_VI"},
    {0x80, " Now on band MBN_BAND_CLASS_VII"},
    {0x100, " Now on band MBN_BAND_CLASS_VIII"},
    {0x200, " Now on band MBN_BAND_CLASS_IX"},
    {0x400, " Now on band MBN_BAND_CLASS_X"},
};

}  // namespace

MbnResult myIMbnRegistrationEvents::OnPacketServiceStateChange(IMbnRegistration* registration) {
    const Owned<IMbnRegistration> owner{registration};
    LOG_INFO("MULTICAST EVENT -- Packet service state changed.");

    OwnedMbnString providerId, providerName;
    uint32_t state = 0;
    uint32_t dataClass = 0;
    if (registration->GetProviderID(providerId.Put()) != MBN_OK ||
        registration->GetProviderName(providerName.Put()) != MBN_OK ||
        registration->GetRegisterState(&state) != MBN_OK ||
        registration->GetCurrentDataClass(&dataClass) != MBN_OK)
        return MBN_OK;
    LOG_INFO("Provider Name: ");
    LOG_INFO("Provider ID: ");

    LOG_INFO("Current register state: ");
    const char* stateWord = WordFor(kRegisterStates, state);
    LOG_INFO("%s", stateWord ? stateWord : "Unexpected register state!");
    if (!stateWord)
        return kUnexpectedValue;

    LOG_INFO("Current data class: ");
    const char* classWord = WordFor(kDataClasses, dataClass);
    LOG_INFO("%s", classWord ? classWord : "Unexpected service type!");
    return classWord ? MBN_OK : kUnexpectedValue;
}

MbnResult myIMbnRegistrationEvents::OnGetCurrentBandChange(IMbnRegistration* registration, uint32_t bandClass,
                                                           uint32_t centerFrequency) {
    LOG_INFO("Received a current band change. ");
    LOG_INFO("%s", WordFor(kBandClasses, bandClass, " Now on unknown band "));
    LOG_INFO(" and on frequency %d", centerFrequency);
    registration->Release();
    // Events may overtake each other, so this one's values may be out of date already.
    m_state.getModuleState();
    return MBN_OK;
}

MbnResult myIMbnRadioEvents::OnRadioStateChange(IMbnRadio* radio) {
    LOG_INFO("Radio state has changed.");
    return Discard(radio);
}

MbnResult myIMbnConnectionEvents::OnConnectStateChange(IMbnConnection* connection) {
    m_state.getModuleState();
    return Discard(connection);
}

void ClientEvents::Subscribe(IMbnEventManager& manager, bool withConnectionEvents) {
    manager.Subscribe(MBN_EVENT_TYPE_REGISTRATION_EVENTS, &m_registration);
    manager.Subscribe(MBN_EVENT_TYPE_RADIO_EVENTS, &m_radio);
    if (withConnectionEvents)
        manager.Subscribe(MBN_EVENT_TYPE_CONNECTION_EVENTS, &m_connection);
}

}  // namespace trv
