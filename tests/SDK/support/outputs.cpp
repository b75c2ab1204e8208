#include "tests/SDK/support/outputs.h"

#include "platform/format.h"
#include "platform/text.h"

namespace trv::test {
namespace {

template <class Interface, class... Getters>
std::string ShowGetters(Interface* object, Getters... getters) {
    Outputs out;
    int position = 0;
    MbnResult failure = MBN_OK;
    ((failure |= (object->*getters)(out[position++])), ...);
    object->Release();
    return out(failure);
}

}  // namespace

std::string Failure(MbnResult result) {
    return Format("error %X", result);
}

std::string Outputs::operator()(MbnResult result) {
    const auto shows = std::exchange(m_shows, {});
    if (result != MBN_OK)
        return Failure(result);
    std::string text;
    for (const auto& [position, show] : shows)
        text += " " + show();
    return text.erase(0, 1);
}

std::string Show(const std::string& text) {
    return text;
}

std::string Show(MbnString text) {
    if (!text)
        return "null";
    const uint32_t size = reinterpret_cast<const uint32_t*>(text)[-1];
    const std::string shown = ToUtf8(std::u16string{text, text + size / sizeof(MbnChar)});
    MbnFreeString(text);
    return "'" + shown + "'";
}

std::string Show(IMbnConnectionProfile* profile) {
    using P = IMbnConnectionProfile;
    return ShowGetters(profile, &P::GetProfileId, &P::GetProfileKind, &P::GetName, &P::GetUserName,
                       &P::GetPassword, &P::GetApn, &P::GetAuthentication, &P::GetPrimaryDns,
                       &P::GetSecondaryDns, &P::GetStaticIp);
}

std::string Show(IMbnSmsReadMsgPdu* message) {
    using M = IMbnSmsReadMsgPdu;
    return ShowGetters(message, &M::GetIndex, &M::GetStatus, &M::GetText);
}

std::string Show(IMbnSmsConfiguration* configuration) {
    return ShowGetters(configuration, &IMbnSmsConfiguration::GetServiceCenterAddress);
}

std::string Show(IMbnPin* pin) {
    return ShowGetters(pin, &IMbnPin::get_PinType, &IMbnPin::get_PinFormat, &IMbnPin::get_PinLengthMin,
                       &IMbnPin::get_PinLengthMax, &IMbnPin::get_PinMode);
}

std::string Show(FrequencyBand* band) {
    const std::string text = Join(band->id, band->enabled);
    MbnFreeFrequencyBand(band);
    return text;
}

std::string Show(const AccumulativeStatistics& r) {
    return Join(r.transmittedBytes, r.receivedBytes, r.connectedTime);
}

std::string Show(const InterfaceCapability& r) {
    return Join(r.cellularClass, r.voiceClass, r.deviceClass, r.simClass, r.dataClass, r.bandClass,
                r.cdmaBandClass, r.smsCaps, r.controlCaps, r.deviceId, r.manufacturer, r.model,
                r.firmwareVersion, r.driverVersion, r.customizationVersion, r.maxConnections);
}

std::string Show(const InterfaceCapabilityEx_2& r) {
    return Join(r.cellularClass, r.voiceClass, r.deviceClass, r.simClass, r.dataClass, r.customDataClass,
                r.bandClass, r.cdmaBandClass, r.customBandClass, r.smsCaps, r.controlCaps, r.deviceId,
                r.manufacturer, r.model, r.firmwareVersion, r.driverVersion, r.customizationVersion,
                r.maxConnections);
}

std::string Show(const ProviderRecord& r) {
    return Join(r.providerId, r.providerState, r.providerName, r.dataClass);
}

std::string Show(const ModuleStateInfo& r) {
    return Join(r.moduleState, r.systemAsleep);
}

std::string Show(const WakeConfiguration& r) {
    return Join(r.cause, r.method);
}

std::string Show(const UpgradeInfo& r) {
    return Join(r.upgradeType, r.upgradeState, r.model, r.targetConfiguration, r.currentConfiguration);
}

std::string Show(const GpsSuplNotificationRecord& r) {
    return Join(r.messageId, r.notificationType, r.requestorIdType, r.clientNameType, r.requestorId,
                r.clientName);
}

std::string Show(const GpsCertificateUnknownRecord& r) {
    return Join(r.messageId, r.application);
}

std::string Show(const SuplSettingsRecord& r) {
    return Join(r.suplEnabled, r.networkInitiatedAllowed, r.slpAddress, r.userName, r.password, r.apn,
                r.authentication, r.automaticProfile);
}

std::string Show(const GpsStatusInfo& r) {
    return Join(r.mode, r.fixInterval, r.status, r.trackingStatus, r.fallbackStatus);
}

std::string Show(const GpsPositionInfo& r) {
    return Join(Format("%.2f%c %.2f%c", r.latitude, r.northSouth, r.longitude, r.eastWest), r.altitude,
                r.horizontalAccuracy, r.verticalAccuracy);
}

std::string Show(const GpsSupportedTypes& r) {
    return Join(r.standalone, r.lto, r.supl);
}

std::string Show(const GpsSupportedTypesEx_1& r) {
    return Join(r.standalone, r.lto, r.supl, r.singleShot, r.pgps);
}

std::string Show(const GpsSuplFlags& r) {
    return Join(r.enabled, r.networkInitiatedAllowed);
}

std::string Show(const GpsAutoSensingConfig& r) {
    return Join(r.enable, r.mode, r.fixInterval);
}

std::string Show(const SmsStorageStatus& r) {
    return Join(r.phoneFull, r.simFull, r.phoneUsed, r.phoneTotal, r.simUsed, r.simTotal);
}

std::string Show(const SmsStatusInfo& r) {
    return Join(r.flags, r.messageIndex);
}

std::string Show(const SmsFilterEntry& r) {
    return Join(r.index, r.originatingAddress, r.userData);
}

std::string Show(const PinInformation& r) {
    return Join(r.pinState, r.pinType, r.attemptsRemaining);
}

std::string Show(const PhonebookEntry& r) {
    return Join(r.index, r.number, r.name);
}

}  // namespace trv::test
