#include "SDK/method.h"
#include "protocol/module_types.h"

namespace trv {
namespace {

constexpr Audience kAudience{MBN_EVENT_TYPE_RADIO_EVENTS, "%s: Missing callback subscription.\n",
                             "%s: Corresponding event subscription not found.\n"};

constexpr Translation kRadioStates[] = {
    {RADIO_OFF, MBN_RADIO_STATE_OFF},
    {RADIO_GSM_ONLY, MBN_RADIO_STATE_GSM_ONLY},
    {RADIO_WCDMA_ONLY, MBN_RADIO_STATE_WCDMA_ONLY},
    {RADIO_ON, MBN_RADIO_STATE_ON},
};

constexpr Translation kSwitchStates[] = {
    {W_DISABLE_DISABLED, MBN_RADIO_STATE_ON},
    {W_DISABLE_ENABLED, MBN_RADIO_STATE_OFF},
};

MbnResult GenericGetRadioState(const char* name, RequestId id, uint32_t* state,
                               std::span<const Translation> table = kRadioStates) {
    const auto logFailure = [](const char* method, ErrorCode error) {
        LOG_AS("imbn_radio::GenericGetRadioState", log::kWarning,
               "%s: Failing to get the current radio state, error: %s .\n", method, TrvError2String(error));
    };
    return Method{name, +logFailure}.UseWord(id, 0, [&](uint32_t word) {
        const auto known = ToApi(table, word);
        Give(state, known.value_or(MBN_RADIO_STATE_UNKNOWN));
        return known ? MBN_OK : E_MBN_FAILURE;
    });
}

MbnResult GetFlag(const char* name, RequestId id, bool* flag) {
    return Method{name}.UseWord(id, 0, [&](uint32_t word) { return Give(flag, word == 1); });
}

MbnResult RadioStatus(ErrorCode error) {
    switch (error) {
    case TRV_NO_ERRORS:
        return MBN_OK;
    case kCmeSimNotInserted:
        return E_MBN_SIM_NOT_INSERTED;
    case kCmeSimPin:
        return E_MBN_PIN_REQUIRED;
    default:
        return E_MBN_FAILURE;
    }
}

class Radio final : public Object<IMbnRadioEx_1> {
public:
    MbnResult get_SoftwareRadioState(uint32_t* state) override {
        return GenericGetRadioState("IMbnRadio::get_SoftwareRadioState", TRV_CMD_GET_RADIO_STATE, state);
    }

    MbnResult SetSoftwareRadioState(uint32_t state, uint32_t* requestId) override {
        return GenericSetRadioState("IMbnRadio::SetSoftwareRadioState", TRV_CMD_SET_RADIO_STATE, state,
                                    requestId, "imbn_radio::OnSetSoftwareRadioStateComplete_Cb",
                                    &IMbnRadioEvents::OnSetSoftwareRadioStateComplete);
    }

    MbnResult GetAutomaticRadioState(uint32_t* state) override {
        return GenericGetRadioState("IMbnRadio::GetAutomaticRadioState", TRV_CMD_CONFIG_GET_AUTORADIO, state);
    }

    MbnResult SetAutomaticRadioState(uint32_t state, uint32_t* requestId) override {
        return GenericSetRadioState("IMbnRadio::SetAutomaticRadioState", TRV_CMD_CONFIG_SET_AUTORADIO, state,
                                    requestId, "imbn_radio::OnSetAutoRadioStateComplete_Cb",
                                    &IMbnRadioEvents::OnSetAutoRadioStateComplete);
    }

    MbnResult GetSleepRadioState(uint32_t* state) override {
        return GenericGetRadioState("IMbnRadio::GetSleepRadioState", TRV_CMD_CONFIG_GET_SLEEP_CFUN, state);
    }

    MbnResult SetSleepRadioState(uint32_t state, uint32_t* requestId) override {
        return GenericSetRadioState("IMbnRadio::SetSleepRadioState", TRV_CMD_CONFIG_SET_SLEEP_CFUN, state,
                                    requestId, "imbn_radio::OnSetSleepRadioStateComplete_Cb",
                                    &IMbnRadioEvents::OnSetSleepRadioStateComplete);
    }

    MbnResult get_HardwareRadioState(uint32_t* state) override {
        return GenericGetRadioState("IMbnRadio::get_HardwareRadioState", TRV_CMD_GET_W_DISABLE_STATE, state,
                                    kSwitchStates);
    }

    MbnResult GetKeepRadioStateDuringSleep(bool* keep) override {
        return GetFlag("IMbnRadioEx_1::GetKeepRadioStateDuringSleep",
                       TRV_CMD_CONFIG_GET_KEEP_RADIOSTATE_DURING_SLEEP, keep);
    }

    MbnResult SetKeepRadioStateDuringSleep(uint8_t keep) override {
        return Method{"IMbnRadioEx_1::SetKeepRadioStateDuringSleep"}.Tell(
            TRV_CMD_CONFIG_SET_KEEP_RADIOSTATE_DURING_SLEEP, {keep});
    }

    MbnResult GetKeepRadioStateDuringShutdown(bool* keep) override {
        return GetFlag("IMbnRadioEx_1::GetKeepRadioStateDuringShutdown", TRV_CMD_CONFIG_GET_SHUTDOWN_CFUN,
                       keep);
    }

    MbnResult SetKeepRadioStateDuringShutdown(uint8_t keep) override {
        return Method{"IMbnRadioEx_1::SetKeepRadioStateDuringShutdown"}.Tell(TRV_CMD_CONFIG_SET_SHUTDOWN_CFUN,
                                                                             {keep});
    }

private:
    MbnResult GenericSetRadioState(const char* method, RequestId id, uint32_t state, uint32_t* requestId,
                                   const char* completion,
                                   decltype(&IMbnRadioEvents::OnSetSoftwareRadioStateComplete) slot) {
        constexpr const char* kFunction = "imbn_radio::GenericSetRadioState";
        return Guarded([&] {
            if (!kAudience.IsPresent(method))
                return E_MBN_FAILURE;
            const auto level = ToCore(kRadioStates, state);
            if (!level) {
                LOG_AS(kFunction, log::kError, "%s:Invalid radio state to set.\n", method);
                return E_MBN_FAILURE;
            }
            const ErrorCode error = CommandHandler::SendAsyncRequest(
                id, Words(*level), requestId, *this, kAudience.Completion(completion, slot, this, RadioStatus));
            return CheckErrorCode(kFunction, method, error, log::kTrace);
        });
    }
};

}  // namespace
}  // namespace trv

namespace trelvane {

IMbnRadio* IMbnRadioGetNew() {
    return trv::New<trv::Radio>();
}

IMbnRadioEx_1* IMbnRadioGetNewEx_1() {
    return trv::New<trv::Radio>();
}

}  // namespace trelvane
