// Waking the PC through the module's wake pin.

#include "Service/commands/commands.h"
#include "Service/core/module_state.h"
#include "Service/core/settings.h"
#include "debuglog/log.h"

namespace trv {
namespace {

struct WakeConfig {
    int32_t cause = 0;
    int32_t method = 0;

    bool IsOn() const { return cause == 1 && method == 2; }
};

/// Null when waking is possible.
const char* WhyNoWake(const CModuleState& state) {
    if (CGlobalSettings::Get(setting::WakeEnableWakePin) == 0)
        return "wake using wake pin not supported";
    return state.IsWakeSupported() ? nullptr : "wake not supported in module";
}

/// A value that cannot be read stays 0, and makes the result false. A client's question ends at the first
/// such value, so that the log tells only of that one.
bool LoadWakeConfig(WakeConfig& config, bool endAtMissing) {
    const auto cause = CGlobalSettings::Read(setting::WakeCause);
    if (!cause) {
        LOG_WARNING("Get wake config command - failed retrieving wake cause");
        if (endAtMissing) {
            config = {};
            return false;
        }
    }
    const auto method = CGlobalSettings::Read(setting::WakeMethod);
    if (!method)
        LOG_WARNING("Get wake config command - failed retrieving wake method");
    config = {cause.value_or(0), method.value_or(0)};
    return cause && method;
}

/// The module cannot be asked, so this answers what was last set.
class CCmdGetWakeConfig final : public CCmd {
public:
    using CCmd::CCmd;
    const CmdKind& Kind() const override { return kind::kGetWakeConfig; }
    bool LogsAtResults() const override { return false; }

private:
    CmdProcessResult Process(CommandContext& context) override {
        WakeConfig config;
        ErrorCode result = TRV_NO_ERRORS;
        if (const char* reason = WhyNoWake(context.moduleState)) {
            LOG_INFO("Get wake config command - %s", reason);
            result = TRV_NOT_SUPPORTED;
        } else if (!LoadWakeConfig(config, true)) {
            config = {};
            result = TRV_INTERNAL_ERROR;
        }
        LOG_INFO("Wake config retrieved (cause %d, method %d, error %d)", config.cause, config.method, result);
        return Respond(context, result, Words(config.cause, config.method));
    }
};

/// The internal one gives a module that has just started the stored configuration.
class CCmdSetWakeConfig final : public CCmd {
public:
    using CCmd::CCmd;
    const CmdKind& Kind() const override { return kind::kSetWakeConfig; }

private:
    CmdProcessResult SetupCmd(CommandContext& context) override {
        if (const char* reason = WhyNoWake(context.moduleState)) {
            if (!IsInternal())
                LOG_INFO("Set wake config command - %s", reason);
            return SendResponse(context, TRV_NOT_SUPPORTED);
        }
        if (!TakeConfig())
            return SendResponse(context, TRV_INTERNAL_ERROR);

        AddAtCmdToList("AT*EEWAKECONFIG=2\r\n");
        if (m_config.IsOn()) {
            LOG_INFO("Turn on wake (cause %d, method %d)", m_config.cause, m_config.method);
            AddAtCmdToList("AT*EEWAKECONFIG=1,1,1,\"*EECWMF\"\r\n");
            AddAtCmdToList("AT*EEWAKESET=1,1,0\r\n");
        } else {
            LOG_INFO("Turn off wake (cause %d, method %d)", m_config.cause, m_config.method);
            AddAtCmdToList("AT*EEWAKESET=0,0,0\r\n");
        }
        return CMD_PENDING;
    }

    CmdProcessResult Finish(CommandContext& context) override { return SendResponse(context, FirstAtError()); }

    bool TakeConfig() {
        if (IsInternal()) {
            LoadWakeConfig(m_config, false);
            LOG_INFO("Synchronize wake config (cause %d, method %d)", m_config.cause, m_config.method);
            return true;
        }
        PayloadReader in{m_request.payload};
        m_config = {in.I32(), in.I32()};
        if (!in.Ok())
            LOG_WARNING("Set wake config command has incorrect payload size (%d)", m_request.payload.size());
        return in.Ok();
    }

    CmdProcessResult SendResponse(CommandContext& context, ErrorCode result) {
        if (IsInternal())
            return CMD_COMPLETED;
        if (result == TRV_NO_ERRORS) {
            LOG_INFO("Saving wake config (cause %d, method %d)", m_config.cause, m_config.method);
            if (!CGlobalSettings::Set(setting::WakeCause, m_config.cause) ||
                !CGlobalSettings::Set(setting::WakeMethod, m_config.method))
                result = TRV_INTERNAL_ERROR;
        }
        if (result != TRV_NO_ERRORS)
            LOG_WARNING("Wake config not saved (error %d)", result);
        return Respond(context, result);
    }

    WakeConfig m_config;
};

}  // namespace

void AddWakeCommands(Catalog& catalog) {
    catalog.AddRequestsWithoutPayload<CCmdGetWakeConfig>({TRV_CMD_GET_WAKE_CONFIG});
    catalog.AddRequests<CCmdSetWakeConfig>({TRV_CMD_SET_WAKE_CONFIG});
    catalog.setWakeConfig.Use<CCmdSetWakeConfig>();
}

}  // namespace trv
