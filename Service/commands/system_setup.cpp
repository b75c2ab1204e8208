// Bringing a module that has just been found, and a SIM that has just been unlocked, into working order.

#include <cstdlib>
#include <utility>

#include "Service/commands/commands.h"
#include "Service/core/module_state.h"
#include "Service/core/module_upgrade.h"
#include "Service/link/at_network.h"
#include "Service/link/at_sim.h"
#include "Service/link/module_variant.h"
#include "debuglog/log.h"

namespace trv {
namespace {

std::string SetClockText(const os::LocalTime& now) {
    const int quarters = now.utcOffsetMinutes / 15;
    return Format("AT+CCLK=\"%d/%02d/%02d,%02d:%02d:%02d%s%02d\"\r\n", now.year, now.month, now.day, now.hour,
                  now.minute, now.second, quarters < 0 ? "-" : "+", std::abs(quarters));
}

class CCmdSystemSetup final : public CCmd {
public:
    const CmdKind& Kind() const override { return kind::kSystemSetup; }

private:
    static constexpr uint32_t kRetryDelayMs = 1700;
    /// Not every module has these, and the SIM may be missing.
    static constexpr std::string_view kMayFail[] = {"E2GPSSTAT", "E2PROV", "EESIMSWAP",
                                                    "EEUSTATE",  "CPIN?",  "EEWAKECONFIG"};

    CmdProcessResult SetupCmd(CommandContext& context) override {
        const CModuleState& state = context.moduleState;
        const ModuleVariant& module = PresentModule();
        m_retriesLeft = module.setupRetries;

        AddAtCmdToList("AT*E2GPSSTAT=1\r\n");
        m_upgradeReports = &AddAtCmdToList("AT*EEUSTATE=1\r\n");
        m_radioReports =
            &AddAtCmdToList(state.GetRadioState() == RADIO_OFF ? "AT*E2CFUN=1;*E2CHAN=1,0\r\n"
                                                               : "AT*E2NAP=1;*E2CFUN=1;*E2CHAN=1,0\r\n");
        AddAtCmdToList("AT*EESIMSWAP=1\r\n");
        AddAtCmdToList(module.setupReports);
        m_simLock = &AddAtCmdToList<CAtCmdSysGetSimLock>();
        AddAtCmdToList<CAtCmdGetWDisableState>();
        m_imei = &AddAtCmdToList<CAtCmdString>("AT+CGSN\r\n");
        AddAtCmdToList(SetClockText(os::Now()));
        m_wakeTest = &AddAtCmdToList<CAtCmdString>("AT*EEWAKECONFIG=?\r\n");
        return CMD_PENDING;
    }

    CmdProcessResult BeforeAtCmd(CommandContext& context, size_t index) override {
        if (std::exchange(m_retrying, false) && (context.stopping.Wait(kRetryDelayMs) || IsAborted()))
            return OnAborted(context);
        if (&GetAtCmd(index) == m_simLock)
            context.moduleState.InitializationDone();
        LOG_INFO("Issuing AT Cmd with index %d", index);
        return CMD_PENDING;
    }

    void AtResult(CAtCmd& atCmd) override {
        CCmd::AtResult(atCmd);
        if (atCmd.IsOk())
            return;
        if (MayFail(atCmd)) {
            LOG_INFO("AT Command failed. It's OK.");
        } else if (&atCmd != m_radioReports) {
            LOG_ERROR("AT error => Abort");
            Abort();
        } else if (m_retriesLeft > 0) {
            --m_retriesLeft;
            LOG_WARNING("AT error, Retry Init Commands. %d attempts left.", m_retriesLeft);
            m_retrying = true;
            ContinueAtListFrom(AtIndex() - 1);
        } else {
            LOG_WARNING("AT error, Init failed. Skip");
        }
    }

    static bool MayFail(const CAtCmd& atCmd) {
        for (const std::string_view name : kMayFail) {
            if (atCmd.m_command.find(name) != std::string::npos)
                return true;
        }
        return false;
    }

    CmdProcessResult Finish(CommandContext& context) override {
        context.moduleState.UpdateImeiNumber(m_imei->Answer());
        context.moduleUpgrade.SetUpgradeSupported(m_upgradeReports->IsOk());
        const bool wake = m_wakeTest->IsOk() && m_wakeTest->Answer().starts_with("*EEWAKECONFIG: (0-2)");
        LOG_INFO("%s", wake ? "Wake supported." : "Wake not supported.");
        context.moduleState.SetWakeSupported(wake);
        return CMD_COMPLETED;
    }

    const CAtCmd *m_upgradeReports = nullptr, *m_radioReports = nullptr, *m_simLock = nullptr;
    const CAtCmdString *m_imei = nullptr, *m_wakeTest = nullptr;
    int m_retriesLeft = 0;
    bool m_retrying = false;
};

class CCmdSystemSimLock final : public CCmd {
public:
    const CmdKind& Kind() const override { return kind::kSystemSimLock; }

private:
    CmdProcessResult SetupCmd(CommandContext& context) override {
        AddAtCmdToList("AT+CREG=2;+CGREG=2;*ERINFO=1;*ESTKS=1\r\n");
        m_imsi = &AddAtCmdToList<CAtCmdString>("AT+CIMI\r\n");
        m_administrativeData = &AddAtCmdToList<CAtCmdReadSimMem>(EF_AD, 4);
        m_iccid = &AddAtCmdToList<CAtCmdReadSimMem>(EF_ICCID, 10);
        m_spn = &AddAtCmdToList<CAtCmdReadSimMem>(EF_SPN, 17);
        m_spdi = &AddAtCmdToList<CAtCmdReadSimMem>(EF_SPDI, 94);
        m_serviceProfile = &AddAtCmdToList<CAtCmdInt>("AT*ECSP=192\r\n", "*ECSP: 192,");
        AddAtCmdToList<CAtCmdCREG>();
        AddAtCmdToList<CAtCmdCGREG>();
        context.cmdHandler.AddCommandToQueue(context.cmdHandler.Make().getGpsSupport());
        return CMD_PENDING;
    }

    CmdProcessResult Finish(CommandContext& context) override {
        CModuleState& state = context.moduleState;
        if (!TakeIdentities(state)) {
            LOG_ERROR("Command failure");
            return CMD_FAILED;
        }
        if (m_spn->IsOk())
            state.SetServiceProviderInfo(m_spn->Answer());
        else
            LOG_INFO("Failed to read SPN from SIM");
        if (m_spdi->IsOk())
            state.SetServiceProviderDisplayInfo(m_spdi->Answer());
        else
            LOG_INFO("Failed to read SPDI from SIM");

        constexpr int32_t kPlmnModeBit = 0x80;
        const bool allowed = !m_serviceProfile->IsOk() || (m_serviceProfile->m_value & kPlmnModeBit);
        state.SetCspPlmnModeState(m_serviceProfile->IsOk() ? CModuleState::CSP_READ
                                                           : CModuleState::CSP_UNREADABLE);
        state.SetManualSelectionAllowed(allowed);
        state.SendAllowManualSelectionModeEvent(allowed);
        return CMD_COMPLETED;
    }

    bool TakeIdentities(CModuleState& state) const {
        if (!m_imsi->IsOk() || !m_administrativeData->IsOk())
            return false;
        state.TryToDetermineMncLength(m_imsi->Answer(), m_administrativeData->Answer());
        state.UpdateImsiNumber(m_imsi->Answer());
        if (m_iccid->IsOk())
            state.UpdateIccidNumber(m_iccid->Answer());
        return m_iccid->IsOk();
    }

    const CAtCmdString *m_imsi = nullptr, *m_administrativeData = nullptr, *m_iccid = nullptr;
    const CAtCmdString *m_spn = nullptr, *m_spdi = nullptr;
    const CAtCmdInt* m_serviceProfile = nullptr;
};

}  // namespace

void AddSystemSetup(Catalog& catalog) {
    catalog.systemSetup.Use<CCmdSystemSetup>();
    catalog.systemSimLock.Use<CCmdSystemSimLock>();
}

}  // namespace trv
