#include <mutex>

#include "SDK/method.h"
#include "SDK/parsers.h"
#include "SDK/registration.h"
#include "SDK/subscriber_information.h"
#include "SDK/trelvane_connection.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "protocol/module_types.h"
#include "protocol/sim_errors.h"

namespace trv {
namespace {

constexpr Audience kAudience{
    MBN_EVENT_TYPE_INTERFACE_EVENTS,
    "When doing a scan network a callback subscription to ImbnInterfaceEvents is needed.\n"};

struct Provider {
    std::u16string id;
    uint32_t state;
    std::u16string name;
    uint32_t dataClass;
};

bool IsHomePlmn(std::string_view imsi, std::string_view numericId) {
    return !numericId.empty() && imsi.starts_with(numericId);
}

Provider ToProvider(const ScannedNetwork& network, std::string_view imsi) {
    const uint32_t state = IsHomePlmn(imsi, network.numericId)              ? MBN_PROVIDER_HOME
                           : network.status == "1" || network.status == "2" ? MBN_PROVIDER_VISIBLE
                           : network.status == "3"                          ? MBN_PROVIDER_FORBIDDEN
                                                                            : MBN_PROVIDER_UNKNOWN;
    const uint32_t dataClass = network.technology == "0"   ? kGsmDataClasses
                               : network.technology == "2" ? kUmtsDataClasses
                                                           : MBN_DATA_NONE;
    return {FromAnsi(network.numericId), state,
            FromAnsi(network.longName.empty() ? network.shortName : network.longName), dataClass};
}

std::vector<Provider> ToProviders(std::string_view scanResult) {
    const auto networks = ParseScanResult(scanResult);
    if (networks.empty())
        return {};
    // Asked for each scan, because the SIM may have been swapped.
    Answer in = CommandHandler::SendSyncRequest(TRV_CMD_GET_IMSI);
    const std::string imsi = in.Error() ? "" : in.Text();

    std::vector<Provider> providers;
    for (const ScannedNetwork& network : networks)
        providers.push_back(ToProvider(network, imsi));
    return providers;
}

uint32_t AskDataClass() {
    static constexpr Translation kBits[] = {
        {0x1, MBN_DATA_GPRS},    {0x2, MBN_DATA_EDGE},
        {0x10, MBN_DATA_UMTS},   {0x20, MBN_DATA_HSDPA | MBN_DATA_HSUPA},
        {0x40, MBN_DATA_CUSTOM},
    };
    Answer in = CommandHandler::SendSyncRequest(TRV_CMD_GET_NETWORK_SUPPORT);
    const uint32_t support = in.U32();
    if (in.Error() || !in.Ok())
        return kGsmDataClasses | kUmtsDataClasses;

    uint32_t dataClass = 0;
    for (const auto [core, api] : kBits)
        dataClass |= support & core ? api : 0;
    return dataClass;
}

uint32_t AskBandClass(const char* method) {
    // GSM 850, 900, E-900, 1800 and 1900, and the WCDMA bands at their places.
    static constexpr Translation kGsmBands[] = {{32, 5}, {33, 8}, {34, 8}, {35, 3}, {36, 2}};
    Answer in = Method{method, "Error when trying to get frequency bands (error code: %s)\n"}.Ask(
        TRV_CMD_GET_FREQUENCY_BANDS);
    const auto bands = in.List(ReadFrequencyBand);
    if (in.Error() || !in.Ok())
        return 0;

    uint32_t bandClass = 0;
    for (const FrequencyBand& band : bands)
        bandClass |= BandClassOf(ToApi(kGsmBands, band.id).value_or(band.id)).value_or(0);
    return bandClass;
}

ApiString AskText(RequestId id, std::string_view errorText) {
    Answer in = CommandHandler::SendSyncRequest(id);
    const std::string text = in.Text();
    return ApiString{in.Error() || !in.Ok() ? errorText : text};
}

/// Fills the fields that both records have.
template <class Capability>
void FillCapability(const char* method, uint32_t dataClass, Capability& capability) {
    const uint32_t bandClass = AskBandClass(method);
    ApiString deviceId = AskText(TRV_CMD_GET_IMEI, "<Error getting Device ID>");
    ApiString manufacturer = AskText(TRV_CMD_GET_MANUFACTURER, "<Error getting Manufacturer type>");
    ApiString model = AskText(TRV_CMD_GET_MODEL, "<Error getting Model Version>");
    ApiString firmware = AskText(TRV_CMD_GET_FIRMWARE_REVISION, "<Error getting Firmware Version>");
    ApiString driver = AskText(TRV_CMD_GET_DRIVER_VERSION, "<Error getting Driver Version>");
    ApiString customization =
        AskText(TRV_CMD_GET_CUSTOMIZATION_VERSION, "<Error getting Customization Version>");
    capability = {
        .cellularClass = 1,
        .voiceClass = 1,
        .deviceClass = 1,
        .simClass = 2,
        .dataClass = dataClass,
        .bandClass = bandClass,
        .smsCaps = 3,
        .controlCaps = 3,
        .deviceId = deviceId.Release(),
        .manufacturer = manufacturer.Release(),
        .model = model.Release(),
        .firmwareVersion = firmware.Release(),
        .driverVersion = driver.Release(),
        .customizationVersion = customization.Release(),
        .maxConnections = 1,
    };
}

uint32_t ToReadyState(ErrorCode error, uint32_t lockState) {
    static constexpr Translation kByLockState[] = {
        {SIM_NOT_INSERTED, MBN_READY_SIM_NOT_INSERTED},
        {SIM_FAILURE, MBN_READY_BAD_SIM},
        {SIM_WRONG, MBN_READY_BAD_SIM},
        {SIM_READY, MBN_READY_INITIALIZED},
        {SIM_PIN, MBN_READY_LOCKED},
        {SIM_PUK, MBN_READY_LOCKED},
        {SIM_BLOCKED, MBN_READY_BLOCKED},
    };
    // An error that tells what the SIM is counts as that answer; any other leaves the device off.
    if (error) {
        const SimError* sim = FindSimError(error);
        if (!sim || sim->whenQueried == SIM_UNKNOWN)
            return MBN_READY_OFF;
        lockState = sim->whenQueried;
    }
    return ToApi(kByLockState, lockState).value_or(MBN_READY_FAILURE);
}

MbnResult PlainResult(ErrorCode error) {
    return error == TRV_NO_ERRORS ? MBN_OK : error == TRV_TIMEOUT ? E_MBN_TIMEOUT : E_MBN_FAILURE;
}

/// A little longer than the service, so that its own verdict arrives.
uint32_t WaitForAtCommand(uint32_t timeoutMs) {
    constexpr uint32_t kServiceDefaultMs = 120000, kMarginMs = 1000;
    return std::min(timeoutMs ? timeoutMs : kServiceDefaultMs, os::kForever - kMarginMs) + kMarginMs;
}

ApiString AtAnswerText(Answer& in) {
    const uint32_t number = ModuleErrorNumber(in.Error());
    if (in.Error() == CmeError(number))
        return ApiString{Format("+CME ERROR: %d", number)};
    if (in.Error() == CmsError(number))
        return ApiString{Format("+CMS ERROR: %d", number)};
    const std::string text = in.TextOrRest();
    return in.Error() || text.empty() ? ApiString{} : ApiString{text};
}

class Interface final : public Object<IMbnInterfaceEx_3> {
public:
    MbnResult GetInterfaceCapability(InterfaceCapability* capability) override {
        if (!capability)
            return E_INVALIDARG;
        return Guarded([&] {
            FillCapability("IMbnInterface::GetInterfaceCapability", AskDataClass() & ~MBN_DATA_CUSTOM,
                           *capability);
            return MBN_OK;
        });
    }

    MbnResult GetInterfaceCapabilityEx_2(InterfaceCapabilityEx_2* capability) override {
        if (!capability)
            return E_INVALIDARG;
        return Guarded([&] {
            const uint32_t dataClass = AskDataClass();
            ApiString custom = dataClass & MBN_DATA_CUSTOM ? ApiString{"HSPA Evolution"} : ApiString{};
            FillCapability("IMbnInterfaceEx_2::GetInterfaceCapability", dataClass, *capability);
            return GiveString(&capability->customDataClass, custom);
        });
    }

    MbnResult GetVisibleProviders(uint32_t* ageInSeconds, ProviderRecord* providers, uint32_t* count) override {
        struct Made {
            const Provider* provider;
            ApiString id, name;
        };
        const auto make = [](const Provider& p) { return Made{&p, ApiString{p.id}, ApiString{p.name}}; };
        const auto hand = [](Made& made) {
            return ProviderRecord{made.id.Release(), made.provider->state, made.name.Release(),
                                  made.provider->dataClass};
        };
        const std::lock_guard lock{m_mutex};
        if (!m_storedAt)
            return E_MBN_NO_SCAN_RESULT;
        if (providers)
            Give(ageInSeconds, static_cast<uint32_t>(os::UnixTime() - *m_storedAt));
        return Guarded([&] { return GiveList(m_providers, providers, count, make, hand); });
    }

    MbnResult ScanNetwork(uint32_t* requestId) override {
        constexpr const char* kMethod = "IMbnInterface::ScanNetwork";
        return Guarded([&] {
            if (!kAudience.IsPresent(kMethod))
                return E_MBN_FAILURE;
            const ErrorCode error = CommandHandler::SendAsyncRequest(
                TRV_CMD_SCAN_NETWORKS, {}, requestId, *this, [this](Answer& in) { ScanNetworkCb(in); });
            if (error)
                LOG_AS(kMethod, log::kError, "Failed to send an Async Request, failure code: %d\n", error);
            return ConvertTrvError2MbnError(error);
        });
    }

    MbnResult GetReadyState(uint32_t* state) override {
        return Guarded([&] {
            Answer in = CommandHandler::SendSyncRequest(TRV_CMD_GET_SIMLOCK_STATE);
            const uint32_t lockState = in.U32();
            if (in.Error() == TRV_NOT_IMPLEMENTED || (!in.Error() && !in.Ok()))
                return in.Result();
            return Give(state, ToReadyState(in.Error(), lockState));
        });
    }

    MbnResult GetSubscriberInformation(IMbnSubscriberInformation** information) override {
        return Give(information, SubscriberInformation());
    }

    MbnResult GetSubscriberInformationEx_1(IMbnSubscriberInformationEx_1** information) override {
        return Give(information, SubscriberInformation());
    }

    MbnResult SendAtCommand(const MbnChar* command, MbnString* answer, uint32_t timeoutMs) override {
        return Guarded([&] {
            Answer in = CommandHandler::SendSyncRequest(
                TRV_CMD_SEND_AT_COMMAND, PayloadWriter{}.U32(timeoutMs).Text(Text8(command)).Take(),
                WaitForAtCommand(timeoutMs));
            GiveString(answer, AtAnswerText(in));
            return PlainResult(in.Error());
        });
    }

    MbnResult ResetModule() override {
        return Guarded(
            [] { return PlainResult(CommandHandler::SendSyncRequest(TRV_CMD_RESET_MODULE).Error()); });
    }

    void SetVisibleProviders(const ProviderRecord* records, uint32_t count) override {
        Guarded([&] {
            std::vector<Provider> providers;
            for (const ProviderRecord& record : std::span{records, records ? count : 0}) {
                providers.push_back({Text16(record.providerId), record.providerState,
                                     Text16(record.providerName), record.dataClass});
            }
            Store(std::move(providers));
            return MBN_OK;
        });
    }

    void StoreScanResult(ProviderRecord* records, uint32_t count) override {
        SetVisibleProviders(records, count);
        for (ProviderRecord& record : std::span{records, records ? count : 0}) {
            MbnFreeString(std::exchange(record.providerId, nullptr));
            MbnFreeString(std::exchange(record.providerName, nullptr));
        }
    }

    MbnResult GetHardwareVersion(MbnString* version) override {
        return Method{"IMbnInterfaceEx_3::GetHardwareVersion",
                      "Error when trying to get hardware version (error code: %s)\n"}
            .GetText(TRV_CMD_GET_HW_VERSION, version);
    }

private:
    void Store(std::vector<Provider> providers) {
        const std::lock_guard lock{m_mutex};
        m_providers = std::move(providers);
        m_storedAt = os::UnixTime();
    }

    void ScanNetworkCb(Answer& in) {
        LOG_AS(__func__, log::kInfo, "Received a Scan Network done\n");
        if (in.Error())
            LOG_AS(__func__, log::kWarning, "Received the error: %d when doing a Scan Network\n", in.Error());
        else
            Store(ToProviders(in.TextOrRest()));

        const MbnResult status = in.Result();
        const Subscriber<IMbnInterfaceEvents> subscriber{kAudience.type};
        if (!subscriber) {
            LOG_AS(__func__, log::kInfo,
                   "MBN_EVENT_TYPE_INTERFACE_EVENTS event subscription not found, will not call any callback "
                   "function.\n");
        } else if (subscriber->OnScanNetworkComplete(this, in.RequestId(), status) != MBN_OK) {
            LOG_AS(__func__, log::kError, "Callback error for OnScanNetworkComplete.\n");
        }
    }

    std::mutex m_mutex;
    std::vector<Provider> m_providers;
    std::optional<int64_t> m_storedAt;
};

}  // namespace
}  // namespace trv

namespace trv {
namespace {

/// Each getter also opens the connection, should it not have started for the first object.
template <class Wanted>
Wanted* InterfaceSingleton() {
    Wanted* const device = Singleton<Interface, Wanted>();
    if (device)
        TrelvaneConnection::GetInstance().Open();
    return device;
}

}  // namespace
}  // namespace trv

namespace trelvane {

IMbnInterface* IMbnInterfaceGetInstance() {
    return trv::InterfaceSingleton<IMbnInterface>();
}

IMbnInterfaceEx_1* IMbnInterfaceGetInstanceEx_1() {
    return trv::InterfaceSingleton<IMbnInterfaceEx_1>();
}

IMbnInterfaceEx_2* IMbnInterfaceGetInstanceEx_2() {
    return trv::InterfaceSingleton<IMbnInterfaceEx_2>();
}

IMbnInterfaceEx_3* IMbnInterfaceGetInstanceEx_3() {
    return trv::InterfaceSingleton<IMbnInterfaceEx_3>();
}

}  // namespace trelvane
