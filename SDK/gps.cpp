#include <bit>

#include "SDK/method.h"
#include "SDK/parsers.h"
#include "SDK/proxy.h"

namespace trv {
namespace {

// A subscriber of the SUPL settings may set the mode too, but gets no completion.
constexpr Audience kSetModeCallers{
    .type = MBN_EVENT_TYPE_GPS_EVENTS,
    .missingAtStart = "No subscription to GPS events found, aborting the Set GPS Mode.\n",
    .fallback = MBN_EVENT_TYPE_SUPL_SETTINGS_UPDATE};
constexpr Audience kAudience{.type = MBN_EVENT_TYPE_GPS_EVENTS,
                             .missingAtEnd = "MBN_EVENT_TYPE_GPS_EVENTS subscription not found.\n"};

uint32_t UpTo(uint32_t highest, uint32_t value) {
    return value <= highest ? value : MBN_GPS_UNKNOWN;
}

uint32_t CheckedMode(uint32_t mode) {
    return UpTo(MBN_GPS_MODE_PGPS, mode);
}

uint32_t CheckedFallback(uint32_t status) {
    constexpr uint32_t kPgpsFailed = 100;
    return status == kPgpsFailed ? status : UpTo(10, status);
}

/// The service cannot see the user's settings, so the client looks its proxy up for it.
std::string GetProxy() {
    constexpr size_t kMaxLength = 511;
    const std::string proxy = ChooseHttpProxy(FindProxyList());
    if (proxy.empty() || proxy.size() > kMaxLength) {
        LOG_INFO("HTTP proxy not found");
        return {};
    }
    LOG_INFO("HTTP proxy: %s", MaskCredentials(proxy));
    return proxy;
}

Answer AskSupportedTypes(const char* method) {
    return Method{method, "Error when trying to get supported GPS types.(error code: %s)\n"}.Ask(
        TRV_CMD_GET_GPS_SUPPORT);
}

class Gps final : public Object<IMbnGpsEx_1> {
public:
    MbnResult GetGpsStatus(GpsStatusInfo* status) override {
        return Guarded([&] {
            Answer in = Method{"IMbnGps::GetGpsStatus"}.Ask(TRV_CMD_GET_GPS_STATUS);
            return GiveRecord(in, status,
                              {CheckedMode(in.U32()), in.U32(), UpTo(MBN_GPS_TRACKING, in.U32()),
                               UpTo(2, in.U32()), CheckedFallback(in.U32())});
        });
    }

    MbnResult SetMode(uint32_t mode, uint32_t fixInterval, uint32_t* requestId) override {
        constexpr const char* kMethod = "IMbnGps::SetMode";
        if (fixInterval < 1 || fixInterval > 60) {
            LOG_AS(kMethod, log::kError, "The GPS fix interval need to be set between 1 and 60 seconds.\n");
            return E_MBN_FAILURE;
        }
        return Guarded([&] {
            if (!kSetModeCallers.IsPresent(kMethod))
                return E_MBN_FAILURE;
            PayloadWriter out;
            out.U32(CheckedMode(mode)).U32(fixInterval);
            if (const std::string proxy = GetProxy(); !proxy.empty())
                out.Text(proxy);
            const ErrorCode error = CommandHandler::SendAsyncRequest(
                TRV_CMD_SET_GPS_MODE, out.Take(), requestId, *this,
                kAudience.Completion("SetModeCb", &IMbnGpsEvents::OnSetModeComplete, this));
            if (error)
                LOG_AS(kMethod, log::kError, "Unable to send the Set GPS Mode.\n");
            return ConvertTrvError2MbnError(error);
        });
    }

    MbnResult GetComPort(uint32_t* port) override {
        return Method{"IMbnGps::GetComPort", "Could not get the GPS com port, error: %s.\n"}.GetWords(
            TRV_CMD_GET_GPS_COM_PORT, {port});
    }

    MbnResult GetSuplConfig(GpsSuplFlags* flags, MbnString* slpAddress, MbnString* userName,
                            MbnString* password, MbnString* apn, MbnString* authentication) override {
        const Method method{"IMbnGps::GetSuplConfig",
                            "Error when trying to get SUPL configuration.(error code: %s)\n"};
        return Guarded([&] {
            Answer in = method.Ask(TRV_CMD_GET_GPS_SUPL_CONFIG);
            const GpsSuplFlags read{in.U32() == 1, in.U32() == 1};
            GiveTexts(in, {slpAddress, userName, password, apn, authentication});
            return GiveRecord(in, flags, read);
        });
    }

    MbnResult SetSuplConfig(GpsSuplFlags flags, const MbnChar* slpAddress, const MbnChar* userName,
                            const MbnChar* password, const MbnChar* apn,
                            const MbnChar* authentication) override {
        const Method method{"IMbnGps::SetSuplConfig",
                            "Error when trying to set SUPL configuration.(error code: %s)\n"};
        return Guarded([&] {
            PayloadWriter out;
            out.U32(flags.enabled).U32(flags.networkInitiatedAllowed);
            for (const MbnChar* text : {slpAddress, userName, password, apn, authentication})
                out.Text(Text8(text));
            return method.Ask(TRV_CMD_SET_GPS_SUPL_CONFIG, out.Take()).Result();
        });
    }

    MbnResult SendSuplNotificationResponse(uint32_t messageId, uint8_t allow) override {
        return Method{"IMbnGps::SendSuplNotificationResponse",
                      "Error when trying to send SUPL notification response.(error code: %s)\n"}
            .Tell(TRV_CMD_GPS_SUPL_NOTIFICATION_RESPONSE, {messageId, allow});
    }

    MbnResult SendGpsCertificateUnknownResponse(uint32_t messageId, uint8_t allow) override {
        return Method{"IMbnGps::SendGpsCertificateUnknownResponse",
                      "Error when trying to send allow unknown certification response.(error code: %s)\n"}
            .Tell(TRV_CMD_CERTIFICATE_UNKNOWN_RESPONSE, {messageId, allow});
    }

    MbnResult GetSupportedGpsTypes(GpsSupportedTypes* types) override {
        return Guarded([&] {
            Answer in = AskSupportedTypes("IMbnGps::GetSupportedGpsTypes");
            return GiveRecord(in, types, {in.U32() == 1, in.U32() == 1, in.U32() == 1});
        });
    }

    MbnResult GetSupportedGpsTypesEx_1(GpsSupportedTypesEx_1* types) override {
        return Guarded([&] {
            Answer in = AskSupportedTypes("IMbnGpsEx_1::GetSupportedGpsTypes");
            return GiveRecord(in, types,
                              {in.U32() == 1, in.U32() == 1, in.U32() == 1, in.U32() == 1, in.U32() == 1});
        });
    }

    MbnResult GetPosition(GpsPositionInfo* position) override {
        return Guarded([&] {
            Answer in = Method{"IMbnGps::GetPosition"}.Ask(TRV_CMD_GET_GPS_POSITION);
            const auto degrees = [&] { return std::bit_cast<double>(in.U64()); };
            const auto letter = [&] { return static_cast<char>(in.U8()); };
            return GiveRecord(in, position,
                              {degrees(), letter(), degrees(), letter(), in.I32(), in.I32(), in.I32()});
        });
    }
};

class GpsAutoSensing final : public Object<IMbnGpsAutoSensing> {
public:
    MbnResult SetGpsAutoSensingConfig(const GpsAutoSensingConfig* config) override {
        if (!config)
            return E_INVALIDARG;
        return Method{"IMbnGpsAutoSensing::SetGpsAutoSensingConfig",
                      "Error when trying to set GPS Auto Sensing configuration.(error code: %s)\n"}
            .Tell(TRV_CMD_SET_GPS_AUTOSENSING, {config->enable, static_cast<uint32_t>(config->mode),
                                                static_cast<uint32_t>(config->fixInterval)});
    }

    MbnResult GetGpsAutoSensingConfig(GpsAutoSensingConfig* config) override {
        return Guarded([&] {
            Answer in = Method{"IMbnGpsAutoSensing::GetGpsAutoSensingConfig"}.Ask(TRV_CMD_GET_GPS_AUTOSENSING);
            return GiveRecord(in, config,
                              {in.U32() == 1, static_cast<int32_t>(CheckedMode(in.U32())), in.I32()});
        });
    }
};

class AssistedGpsData final : public Object<IMbnAssistedGpsData> {
public:
    MbnResult EnableAssistedGpsDataEvent() override {
        return Method{"IMbnAssistedGpsData::EnableAssistedGpsDataEvent"}.Tell(
            TRV_CMD_ENABLE_ASSISTED_GPS_DATA_EVENT);
    }

    MbnResult DisableAssistedGpsDataEvent() override {
        return Method{"IMbnAssistedGpsData::DisableAssistedGpsDataEvent"}.Tell(
            TRV_CMD_DISABLE_ASSISTED_GPS_DATA_EVENT);
    }

    MbnResult GetAssistedGpsDataEventState(uint32_t* state) override {
        return Method{"IMbnAssistedGpsData::GetAssistedGpsDataEventState"}.GetWords(
            TRV_CMD_GET_ASSISTED_GPS_DATA_EVENT_STATE, {state});
    }

    MbnResult AllowAssistedGpsDataDownload(uint8_t allow) override {
        return Method{"IMbnAssistedGpsData::AllowAssistedGpsDataDownload"}.Tell(
            TRV_CMD_ALLOW_ASSISTED_GPS_DATA_DOWNLOAD, {allow});
    }
};

}  // namespace
}  // namespace trv

namespace trelvane {

IMbnGps* IMbnGpsGetNew() {
    return trv::New<trv::Gps>();
}

IMbnGpsEx_1* IMbnGpsGetNewEx_1() {
    return trv::New<trv::Gps>();
}

IMbnGpsAutoSensing* IMbnGpsAutoSensingGetNew() {
    return trv::New<trv::GpsAutoSensing>();
}

IMbnAssistedGpsData* IMbnAssistedGpsDataGetNew() {
    return trv::New<trv::AssistedGpsData>();
}

}  // namespace trelvane
