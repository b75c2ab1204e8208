// The commands that decide the radio state: at start-up, on request, and before the PC sleeps.

#include <tuple>

#include "Service/commands/commands.h"
#include "Service/commands/set_generic.h"
#include "Service/core/module_state.h"
#include "Service/core/settings.h"
#include "Service/link/at_generic.h"
#include "Service/link/tc_handler.h"
#include "debuglog/log.h"

namespace trv {
namespace {

/// With `remember`, the module also takes the state as the one to start in.
std::string SetRadioText(RadioState state, bool remember = false) {
    return remember ? Format("AT+CFUN=%d;*EERPOL=%d\r\n", state, state) : Format("AT+CFUN=%d\r\n", state);
}

/// Restores the radio state that the module remembers or, without the module logic, that the service does.
class CmdSystemRadioLogic final : public CCmd {
public:
    /// `moduleLogic` counts how often the module may still fail to say; above 9 it marks the very first start.
    CmdSystemRadioLogic(bool initialised, int32_t moduleLogic)
        : m_firstStart(!initialised && moduleLogic > 9), m_moduleLogic(moduleLogic) {}
    const CmdKind& Kind() const override { return kind::kSystemRadioLogic; }

private:
    CmdProcessResult SetupCmd(CommandContext& context) override {
        AddAtCmdToList("ATE1;V1;+CMEE=1;+CSCS=\"IRA\";+CRC=1;*EPEE=1\r\n");
        context.moduleState.SetEchoEnabled();
        if (m_moduleLogic)
            m_policy = &AddAtCmdToList<CAtCmdInt>("AT*EERPOL?\r\n", "*EERPOL:");
        else
            LOG_INFO("Not using ModuleRadioLogic, skipping EERPOL command.");
        m_current = &AddAtCmdToList<CAtCmdInt>("AT+CFUN?\r\n", "+CFUN:");

        if (const RadioState last = context.moduleState.GetLastKnownRadioState();
            IsRadioOn(last) || last == RADIO_OFF) {
            LOG_INFO("Last Known RadioState is %d", last);
            m_wanted = last;
        }
        if (m_firstStart) {
            LOG_INFO("Very first startup. Radio CFUN=1 specified");
            m_moduleLogic = 3;
            CGlobalSettings::Set(setting::UseModuleRadioLogic, m_moduleLogic);
        }
        return CMD_PENDING;
    }

    CmdProcessResult Finish(CommandContext& context) override {
        CModuleState& state = context.moduleState;
        if (!m_set)
            return Decide(state);
        if (m_set->IsOk()) {
            state.UpdateCFUN(*m_wanted, false);
            state.UpdateLastKnownRadioState();
        } else if (m_set->m_nAtErrorCode == kErrorRadioSwitchedOff) {
            state.UpdateE2CFUN(W_DISABLE_ENABLED);
        }
        return CMD_COMPLETED;
    }

    CmdProcessResult Decide(CModuleState& state) {
        if (m_policy && !m_policy->IsOk())
            StopUsingModuleLogic(state);
        if (!m_current->IsOk()) {
            LOG_ERROR("Failed to get CFUN. Very strange! Can't continue");
            return CMD_COMPLETED;
        }
        const auto current = static_cast<RadioState>(m_current->m_value);
        state.UpdateCFUN(current, false);

        if (m_firstStart) {
            LOG_INFO("First Startup && Radio Default ON specified");
            m_wanted = RADIO_ON;
        } else if (!m_policy && m_wanted && m_wanted != current) {
            LOG_INFO("New CFUN (%d) specified. Current is %d", *m_wanted, current);
        } else if (m_policy && m_policy->m_value != current) {
            LOG_INFO("Mismatch between EERPOL (%d) and CFUN (%d). Set AT+CFUN=<EERPOL>", m_policy->m_value,
                     current);
            m_wanted = static_cast<RadioState>(m_policy->m_value);
        } else {
            return CMD_COMPLETED;
        }
        m_set = &AddAtCmdToList(SetRadioText(*m_wanted, m_firstStart));
        return CMD_PENDING;
    }

    void StopUsingModuleLogic(CModuleState& state) {
        --m_moduleLogic;
        LOG_ERROR(
            "Failed to get EERPOL (#%d) => Stop using Module Logic => Falling back to Trelvane Last Known CFUN",
            m_moduleLogic);
        CGlobalSettings::Set(setting::UseModuleRadioLogic, m_moduleLogic);
        state.SetUseModuleRadioLogic(0);
        m_policy = nullptr;
    }

    const bool m_firstStart;
    int32_t m_moduleLogic;
    std::optional<RadioState> m_wanted;
    const CAtCmdInt *m_policy = nullptr, *m_current = nullptr;
    const CAtCmd* m_set = nullptr;
};

class CCmdSetCFUN final : public CCmdSetGeneric {
public:
    explicit CCmdSetCFUN(const CommandPacket& request) : CCmdSetGeneric(request) {}
    explicit CCmdSetCFUN(RadioState state) : CCmdSetGeneric(TRV_CMD_SET_RADIO_STATE, Words(state)) {}
    const CmdKind& Kind() const override { return kind::kSetCFUN; }

    /// The radio state to set, and whether it is all there with nothing after it.
    static std::pair<RadioState, bool> ReadPayload(PayloadReader& in, uint32_t /*cmdId*/) {
        const auto state = static_cast<RadioState>(in.I32());
        return {state, in.Done()};
    }

private:
    std::string BuildAtText(CommandContext& context) override {
        PayloadReader in{m_request.payload};
        bool complete = false;
        std::tie(m_state, complete) = ReadPayload(in, CmdId());
        if (!complete)
            return "";
        if (!IsSettable(m_state)) {
            LOG_WARNING("Invalid CFUN Value (%d)", m_state);
            return "";
        }
        const bool remember = !IsInternal() && context.moduleState.GetUseModuleRadioLogic() != 0;
        if (remember)
            LOG_INFO("Using ModuleRadioLogic...");
        return SetRadioText(m_state, remember);
    }

    // The answer comes first; the event of the new state follows it.
    CmdProcessResult Finish(CommandContext& context) override {
        const CmdProcessResult result = CCmdSetGeneric::Finish(context);
        if (IsAtCmdOk(0)) {
            context.moduleState.UpdateCFUN(m_state, true);
            context.moduleState.UpdateLastKnownRadioState();
        }
        return result;
    }

    RadioState m_state = RADIO_UNKNOWN;
};

/// One step, which waits for no answer: the PC gives a service little more than a second.
class CCmdSystemPrepareSleep final : public CCmd {
public:
    CCmdSystemPrepareSleep(SystemEvent event, os::Event& done) : m_event(event), m_done(done) {}
    const CmdKind& Kind() const override { return kind::kSystemPrepareSleep; }
    bool LogsAtResults() const override { return false; }

private:
    CmdProcessResult Process(CommandContext& context) override {
        CAtCmd atCmd{m_event == SYS_SHUTDOWN ? ShutdownText() : SuspendText()};
        if (!atCmd.m_command.empty())
            context.atHandler.SendAtCommand(atCmd);
        context.atHandler.Reset();
        context.tcHandler.Reset();
        // Time for the text to leave the PC before the port is closed.
        os::Sleep(50);
        return CloseDown(context);
    }

    CmdProcessResult OnAborted(CommandContext& context) override { return CloseDown(context); }

    CmdProcessResult CloseDown(CommandContext& context) {
        context.moduleState.CloseDownIfPreparingForSleep(m_event);
        m_done.Set();
        return CMD_COMPLETED;
    }

    static std::string ShutdownText() {
        const int32_t setting = CGlobalSettings::Get(setting::ShutdownCFUN);
        if (setting == CGlobalSettings::kKeepRadioAtShutdown) {
            LOG_INFO("Shutdown: Leaving the radio state alone");
            return "AT\r\n";
        }
        const RadioState state = setting == RADIO_OFF ? RADIO_OFF : RADIO_POWER_DOWN;
        LOG_INFO("Shutdown: Setting Radio to CFUN=%d", state);
        return SetRadioText(state);
    }

    static std::string SuspendText() {
        if (CGlobalSettings::Get(setting::KeepRadioStateDuringSleep)) {
            LOG_INFO("Keep existing radio state for pre-suspend");
            return "";
        }
        LOG_INFO("Pre suspend: Setting Radio to CFUN=4");
        return SetRadioText(RADIO_OFF);
    }

    const SystemEvent m_event;
    os::Event& m_done;
};

}  // namespace

void AddRadioCommands(Catalog& catalog) {
    // One word, and whether anything follows it.
    catalog.AddRequestsReading<CCmdSetCFUN>({TRV_CMD_SET_RADIO_STATE});
    catalog.setRadioState.Use<CCmdSetCFUN>();
    catalog.radioLogic.Use<CmdSystemRadioLogic>();
    catalog.prepareSleep.Use<CCmdSystemPrepareSleep>();
}

}  // namespace trv
