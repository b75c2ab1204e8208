#include "SDK/registration.h"

#include <cstdlib>

#include "SDK/method.h"
#include "protocol/module_types.h"

namespace trv {
namespace {

constexpr Audience kAudience{
    MBN_EVENT_TYPE_REGISTRATION_EVENTS_EX_1, "Missing callback subscription to ImbnRegistrationEvents.\n",
    "MBN_EVENT_TYPE_REGISTRATION_EVENTS subscription not found.\n", MBN_EVENT_TYPE_REGISTRATION_EVENTS};

constexpr Translation kRegisterStates[] = {
    {REG_NOT_REGISTERED, MBN_REGISTRATION_NONE}, {REG_HOME, MBN_REGISTRATION_HOME},
    {REG_SEARCHING, MBN_REGISTRATION_SEARCHING}, {REG_DENIED, MBN_REGISTRATION_DENIED},
    {REG_UNKNOWN, MBN_REGISTRATION_UNKNOWN},     {REG_ROAMING, MBN_REGISTRATION_ROAMING},
};

/// By the service type: 16 + n for a GSM service, 32 + n for a UMTS one.
constexpr Translation kDataClasses[] = {
    {0, MBN_DATA_NONE},   {17, MBN_DATA_GPRS},   {18, MBN_DATA_EDGE}, {33, MBN_DATA_UMTS},
    {34, MBN_DATA_HSDPA}, {35, MBN_DATA_CUSTOM}, {36, MBN_DATA_LTE},
};

enum SelectionMode : uint32_t { kAutomatic = 0, kManual = 1 };
enum AccessTechnology : uint32_t { kGsm = 0, kUmts = 2 };

MbnResult Translate(const char* method, std::span<const Translation> table, uint32_t core,
                    const char* complaint, uint32_t* output) {
    if (const auto known = ToApi(table, core))
        return Give(output, *known);
    LOG_AS(method, log::kError, "%s", complaint);
    return E_MBN_FAILURE;
}

MbnResult GiveDataClass(const char* method, uint32_t serviceType, uint32_t* dataClass) {
    return Translate(method, kDataClasses, serviceType, "Unexpected service type!", dataClass);
}

MbnResult GetState(const char* method, RequestId id, size_t position, uint32_t* state) {
    return Method{method}.UseWord(id, position, [&](uint32_t word) {
        return Translate(method, kRegisterStates, word, "Unexpected register state!", state);
    });
}

/// For an answer of 0 or 1, which the client knows as 1 or 2.
MbnResult GetChoice(const Method& method, RequestId id, FormatString<uint32_t> complaint, uint32_t* choice) {
    return method.UseWord(id, 0, [&](uint32_t word) {
        if (word <= 1)
            return Give(choice, word + 1);
        LOG_AS(method.Name(), log::kWarning, complaint, word);
        Give(choice, 0);
        return E_MBN_FAILURE;
    });
}

constexpr const char* kSetRegisterMode = "IMbnRegistration::SetRegisterMode";

std::optional<Bytes> RegisterModeRequest(uint32_t mode, const MbnChar* providerId, uint32_t dataClasses) {
    if (mode == MBN_SELECTION_AUTOMATIC)
        return Words(kAutomatic);
    if (mode != MBN_SELECTION_MANUAL) {
        LOG_AS(kSetRegisterMode, log::kError, "Unknown register mode: %d.\n", mode);
    } else if (!providerId) {
        LOG_AS(kSetRegisterMode, log::kError,
               "Provider ID can't be NULL when trying to set regsiter mode to manual\n");
    } else if (!(dataClasses & (kGsmDataClasses | kUmtsDataClasses))) {
        LOG_AS(kSetRegisterMode, log::kError, "No valid data class found: 0x%x.\n", dataClasses);
    } else {
        return Words(kManual, std::strtoul(Text8(providerId).c_str(), nullptr, 10),
                     dataClasses & kUmtsDataClasses ? kUmts : kGsm);
    }
    return std::nullopt;
}

class Registration final : public Object<IMbnRegistrationEx_1> {
public:
    MbnResult GetRegisterState(uint32_t* state) override {
        return GetState("IMbnRegistration::GetRegisterState", TRV_CMD_GET_NET_REGISTRATION, 0, state);
    }

    MbnResult GetRegisterMode(uint32_t* mode) override {
        return GetChoice(Method{"IMbnRegistration::GetRegisterMode"}, TRV_CMD_GET_REGISTER_MODE,
                         "Received an unknown PLMN selection mode(Register mode): %d", mode);
    }

    MbnResult GetProviderID(MbnString* id) override {
        return Guarded([&] {
            Answer in = Method{"IMbnRegistration::GetProviderID"}.Ask(TRV_CMD_GET_NET_REGISTRATION);
            in.Raw(2 * sizeof(uint32_t));
            return GiveTexts(in, {nullptr, id});
        });
    }

    MbnResult GetProviderName(MbnString* name) override {
        return Guarded([&] {
            Answer in = Method{"IMbnRegistration::GetProviderName"}.Ask(TRV_CMD_GET_OPERATOR_DISPLAY_STRING_W);
            const std::u16string text = in.Text16();
            return in.Result() ? in.Result() : GiveString(name, ApiString{text});
        });
    }

    MbnResult GetCurrentDataClass(uint32_t* dataClass) override {
        const Method method{"IMbnRegistration::GetCurrentDataClass"};
        return method.UseWord(TRV_CMD_GET_NET_REGISTRATION, 1,
                              [&](uint32_t word) { return GiveDataClass(method.Name(), word, dataClass); });
    }

    MbnResult SetRegisterMode(uint32_t mode, const MbnChar* providerId, uint32_t dataClasses,
                              uint32_t* requestId) override {
        return Guarded([&] {
            if (!kAudience.IsPresent(kSetRegisterMode))
                return E_MBN_FAILURE;
            const auto payload = RegisterModeRequest(mode, providerId, dataClasses);
            if (!payload)
                return E_MBN_FAILURE;
            return ConvertTrvError2MbnError(CommandHandler::SendAsyncRequest(
                TRV_CMD_SET_REGISTER_MODE, *payload, requestId, *this,
                kAudience.Completion("SetRegisterModeCb", &IMbnRegistrationEvents::OnSetRegisterModeComplete,
                                     this)));
        });
    }

    MbnResult GetManualRegisterModeAllowed(uint32_t* allowed) override {
        Give(allowed, 0);
        return GetChoice({"IMbnRegistration::GetManualRegisterModeAllowed",
                          "Error when trying to get manual mode allowed, errorcode: %s"},
                         TRV_CMD_GET_MANUAL_SELECTION_MODE_ALLOWED,
                         "Unexpected value of manual mode allowed: %d, should be 0 or 1.", allowed);
    }

    MbnResult GetCurrentBand(uint32_t* bandClass, uint32_t* centerFrequency) override {
        const Method method{"IMbnRegistration::GetCurrentBand",
                            "Error when trying to get current band, errorcode: %s"};
        uint32_t band = 0;
        if (const MbnResult result = method.GetWords(TRV_CMD_GET_CHANNEL_INFO, {&band, centerFrequency}))
            return result;
        if (const auto known = BandClassOf(band))
            return Give(bandClass, *known);
        LOG_AS(method.Name(), log::kWarning, "Unknown band received in get current band request, band: %d",
               band);
        return E_MBN_FAILURE;
    }

    MbnResult GetPSRegisterState(uint32_t* state) override {
        return GetState("IMbnRegistrationEx_1::GetPSRegisterState", TRV_CMD_GET_PS_CS_REGISTRATION, 1, state);
    }

    MbnResult GetCSRegisterState(uint32_t* state) override {
        return GetState("IMbnRegistrationEx_1::GetCSRegisterState", TRV_CMD_GET_PS_CS_REGISTRATION, 2, state);
    }

    MbnResult GetCurrentCellInformation(MbnString* cellId, MbnString* mcc, MbnString* mnc, MbnString* lac,
                                        uint32_t* dataClass) override {
        const Method method{"IMbnRegistrationEx_1::GetCurrentCellInformation"};
        return Guarded([&] {
            Answer in = method.Ask(TRV_CMD_GET_CELL_INFORMATION);
            const uint32_t serviceType = in.U32();
            if (in.Result())
                return in.Result();
            uint32_t known = 0;
            if (const MbnResult result = GiveDataClass(method.Name(), serviceType, &known))
                return result;
            GiveTexts(in, {cellId, mcc, mnc, lac});
            return GiveRecord(in, dataClass, known);
        });
    }
};

class Signal final : public Object<IMbnSignal> {
public:
    MbnResult GetSignalStrength(uint32_t* strength) override {
        constexpr uint32_t kUnknown = 99;
        Give(strength, kUnknown);
        return Guarded([&] {
            Answer in = Method{"IMbnSignal::GetSignalStrength"}.Ask(TRV_CMD_GET_INDICATORS);
            in.Raw(2);  // The first indicator and its comma.
            return GiveRecord(in, strength, std::strtoul(in.Text().c_str(), nullptr, 10));
        });
    }
};

class SignalReporting final : public Object<IMbnSignalReporting> {
public:
    MbnResult GetSignalStrengthReporting(uint32_t* interval, uint32_t* level) override {
        return Method{"IMbnSignalReporting::GetSignalStrengthReporting"}.GetWords(TRV_CMD_GET_RSSI_REPORTING,
                                                                                  {interval, level});
    }

    MbnResult SetSignalStrengthReporting(uint32_t interval, uint32_t level) override {
        return Method{"IMbnSignalReporting::SetSignalStrengthReporting"}.Tell(TRV_CMD_SET_RSSI_REPORTING,
                                                                              {interval, level});
    }
};

/// In the memory of a string, for MbnFreeFrequencyBand().
ApiString AllocateBand(const FrequencyBand& band) {
    ApiString block{std::u16string(sizeof band / sizeof(char16_t), 0)};
    new (block.Get()) FrequencyBand{band};
    return block;
}

class Frequency final : public Object<IMbnFrequency> {
public:
    MbnResult SetFrequencyBands(FrequencyBand* const* bands, const int32_t* count) override {
        if (!bands)
            return E_MBN_FAILURE;
        if (!count || *count < 0)
            return E_INVALIDARG;
        return Guarded([&] {
            const std::span entries{bands, static_cast<size_t>(*count)};
            PayloadWriter out;
            out.U32(static_cast<uint32_t>(entries.size() - std::ranges::count(entries, nullptr)));
            for (const FrequencyBand* band : entries) {
                if (band)
                    out.U32(band->id).U32(band->enabled != 0);
            }
            return Method{"IMbnFrequency::SetFrequencyBands"}
                .Ask(TRV_CMD_SET_FREQUENCY_BANDS, out.Take())
                .Result();
        });
    }

    MbnResult GetFrequencyBands(FrequencyBand** bands, int32_t* count) override {
        const Method method{"IMbnFrequency::GetFrequencyBands",
                            "Error when trying to get frequency bands.(error code: %s)\n"};
        const auto hand = [](ApiString& block) { return reinterpret_cast<FrequencyBand*>(block.Release()); };
        return Guarded([&] {
            Answer in = method.Ask(TRV_CMD_GET_FREQUENCY_BANDS);
            const auto entries = in.List(ReadFrequencyBand);
            return in.Result() ? in.Result() : GiveList(entries, bands, count, AllocateBand, hand);
        });
    }
};

}  // namespace
}  // namespace trv

namespace trelvane {

IMbnRegistration* IMbnRegistrationGetNew() {
    return trv::New<trv::Registration>();
}

IMbnRegistrationEx_1* IMbnRegistrationGetNewEx_1() {
    return trv::New<trv::Registration>();
}

IMbnSignal* IMbnSignalGetNew() {
    return trv::New<trv::Signal>();
}

IMbnSignalReporting* IMbnSignalReportingGetNew() {
    return trv::New<trv::SignalReporting>();
}

IMbnFrequency* IMbnFrequencyGetNew() {
    return trv::New<trv::Frequency>();
}

}  // namespace trelvane
