// One pass of a module upgrade: read the module's state, ask the package what is next, and do that.
// NDFU is the other kind of upgrade, in which the module fetches firmware for its network by itself.

#include "Service/commands/commands.h"
#include "Service/commands/transparent_channel.h"
#include "Service/commands/upgrade_plugin.h"
#include "Service/core/module_upgrade.h"
#include "Service/core/settings.h"
#include "Service/core/upgrade_watch.h"
#include "Service/link/at_generic.h"
#include "Service/link/at_text.h"
#include "Service/link/tunnel.h"
#include "debuglog/log.h"

namespace trv {
namespace {

constexpr size_t kMaxInfoLine = 800;

/// The upgrade states of the module that are not the package's to judge.
enum UState : int32_t {
    kNothingToDo = 0,
    kResetByUpgrade = 5,
    kInstallingNdfu = 11,
    kNdfuWantsReset = 12,
    kResetByNdfu = 13,
};

enum class Sends { Nothing, ConfigSet, FilesWithProgress, FilesQuietly };
enum class Ending { None, Delete, DeleteAndReset };

/// What an action does, in the order of the fields. A type is also broadcast, and an ending leaves nothing
/// pending.
struct ActionEffect {
    const char* name;
    std::optional<UpgradeState> state;
    std::optional<UpgradeType> type;
    std::optional<UpgradeResult> result;
    Sends sends = Sends::Nothing;
    Ending ending = Ending::None;
};

// By UpgradeAction.
// clang-format off
constexpr ActionEffect kActions[] = {
    {.name = "UPGRADE_ACTION_NONE"},
    {.name = "UPGRADE_ACTION_INVALID_PACKAGE", .type = UpgradeType::InvalidPackage, .ending = Ending::Delete},
    {.name = "UPGRADE_ACTION_NO_UPGRADE_NEEDED", .type = UpgradeType::NoUpgradeNeeded, .ending = Ending::Delete},
    {.name = "UPGRADE_ACTION_DO_UPGRADE_CONFIRM", .state = UpgradeState::Offered, .type = UpgradeType::Confirmed},
    {.name = "UPGRADE_ACTION_DO_UPGRADE_NOTIF", .state = UpgradeState::Offered, .type = UpgradeType::Notified,
     .sends = Sends::ConfigSet},
    {.name = "UPGRADE_ACTION_CONFIGSET_CLOSE_GUI", .type = UpgradeType::Silent, .sends = Sends::ConfigSet},
    {.name = "UPGRADE_ACTION_CONFIGSET", .sends = Sends::ConfigSet},
    {.name = "UPGRADE_ACTION_WITH_PROGRESS_INFO", .sends = Sends::FilesWithProgress},
    {.name = "UPGRADE_ACTION_WITHOUT_PROGRESS_INFO", .sends = Sends::FilesQuietly},
    {.name = "UPGRADE_ACTION_UPGRADE_READY_REPORTING", .state = UpgradeState::Reported,
     .result = UpgradeResult::Ready},
    {.name = "UPGRADE_ACTION_ACTIVATION_CONFIRM", .state = UpgradeState::Reported,
     .result = UpgradeResult::ActivationQuestion},
    {.name = "UPGRADE_ACTION_ACTIVATION_NOTIF_RESET", .result = UpgradeResult::ActivationNotice,
     .ending = Ending::DeleteAndReset},
    {.name = "UPGRADE_ACTION_ACTIVATION_NOTIF", .result = UpgradeResult::ActivationNotice,
     .ending = Ending::Delete},
    {.name = "UPGRADE_ACTION_MODULE_ACTIVATION", .ending = Ending::DeleteAndReset},
    {.name = "UPGRADE_ACTION_DELETE_CONTAINER", .ending = Ending::Delete},
    {.name = "UPGRADE_ACTION_CLOSE_GUI", .type = UpgradeType::NoUpgradeNeeded, .ending = Ending::Delete},
};
// clang-format on
static_assert(std::size(kActions) == UPGRADE_ACTION_CLOSE_GUI + 1);

void Announce(CModuleUpgrade& upgrade, UpgradeType type) {
    upgrade.SetUpgradeType(type);
    upgrade.BroadcastUpgradeNotification();
}

void ResetModule(CommandContext& context) {
    CGlobalSettings::Set(setting::UpgradeInstallOptions, 0);
    context.cmdHandler.AddCommandToQueue(context.cmdHandler.Make().setGeneric(TRV_CMD_RESET_MODULE));
}

int32_t GetInstallFlag() {
    const auto flag = CGlobalSettings::Read(setting::UpgradeInstallOptions);
    if (!flag)
        LOG_WARNING("Get upgrade registry install flags failed");
    return flag.value_or(0);
}

/// Takes the text up to the next separator, and that, off the front.
std::string TakePart(std::string& text) {
    std::string part = text.substr(0, text.find_first_of(";\n\r"));
    text.erase(0, part.size() + 1);
    return part;
}

class CCmdModuleUpgrade final : public CCmd {
public:
    explicit CCmdModuleUpgrade(const CommandPacket& request) : CCmd(request) {}
    CCmdModuleUpgrade(UpgradeSource source, int32_t uState) : m_source(source), m_readUstate(uState) {}
    const CmdKind& Kind() const override { return kind::kModuleUpgrade; }

    /// The user's verdict on an upgrade, in the first byte: go on now, or be reminded. Nothing when it is
    /// missing; the request for the information takes none.
    static std::optional<bool> ReadPayload(PayloadReader& in, uint32_t cmdId) {
        if (cmdId == TRV_CMD_MODULE_UPGRADE_GET_INFO)
            return std::nullopt;
        const uint8_t verdict = in.U8();
        return in.Ok() ? std::optional{verdict != 0} : std::nullopt;
    }

private:
    CmdProcessResult Process(CommandContext& context) override {
        if (!context.moduleUpgrade.IsUpgradeSupported()) {
            LOG_INFO("Firmware upgrade not supported ");
            return Respond(context, TRV_NOT_SUPPORTED);
        }
        LOG_TRACE("Process called with m_nCmdId = %d, m_nCmdIndex = %d", CmdId(), AtIndex());
        return CCmd::Process(context);
    }

    CmdProcessResult OnAborted(CommandContext& context) override {
        Respond(context, TRV_INTERNAL_ERROR);
        return CCmd::OnAborted(context);
    }

    CmdProcessResult SetupCmd(CommandContext& context) override {
        if (!IsInternal() && !WantsInfo() && !TakeVerdict(context))
            return CMD_COMPLETED;
        if (HandleReportedState(context))
            return CMD_COMPLETED;
        m_pAtCmd = &AddAtCmdToList<CAtCmdString>("AT*EEVINFO=4\r\n", "", CAtCmdString::MultiLine);
        return CMD_PENDING;
    }

    bool WantsInfo() const { return CmdId() == TRV_CMD_MODULE_UPGRADE_GET_INFO; }

    /// Answers the client at once. True when the user wants to go on now.
    bool TakeVerdict(CommandContext& context) {
        PayloadReader in{m_request.payload};
        const std::optional<bool> goOn = ReadPayload(in, CmdId());
        if (!goOn) {
            Respond(context, TRV_INVALID_PARAMETER);
            return false;
        }
        Respond(context, TRV_NO_ERRORS);
        if (*goOn)
            return true;
        // The three requests and their reminders are in the same order.
        context.moduleUpgrade.Watch()->StartReminderThread(
            static_cast<UpgradeReminder>(CmdId() - TRV_CMD_MODULE_UPGRADE_VERIFY));
        return false;
    }

    /// True when the state that the module reported says all, so that it need not be asked for more.
    bool HandleReportedState(CommandContext& context) {
        if (m_readUstate == kResetByNdfu) {
            LOG_INFO("NDFU automatically reset the module");
        } else if (m_readUstate == kResetByUpgrade) {
            LOG_INFO("Module has automatically reset due to upgrade");
            if (const auto loaded = m_plugin.SetupDllFunctions(); loaded != UpgradePlugin::Loaded) {
                LOG_INFO("Upgrade dll deleted or invalid, do nothing, error code %d",
                         loaded == UpgradePlugin::Invalid ? TRV_INTERNAL_ERROR : TRV_INVALID_PARAMETER);
                return true;
            }
            LOG_INFO("Upgrade dll attached!");
            m_installFlag = GetInstallFlag();
        } else {
            return false;
        }
        CheckAndPerformAction(context, UPGRADE_TRIGGER_MODULE);
        return true;
    }

    CmdProcessResult Finish(CommandContext& context) override {
        if (const ErrorCode error = ParseEEVINFO(); error != TRV_NO_ERRORS) {
            LOG_ERROR("SetupParameters failed, error = %d", error);
            return Fail(context, error);
        }
        m_installFlag = GetInstallFlag();

        if (m_source == UpgradeSource::Module && m_readUstate == kNdfuWantsReset) {
            LOG_INFO("NDFU reset request");
            ReadNdfuFacts(context.moduleUpgrade);
            CheckAndPerformAction(context, UPGRADE_TRIGGER_MODULE);
        } else if (CmdId() == TRV_CMD_MODULE_UPGRADE_VERIFY_NDFU_ACTIVATION) {
            CheckAndPerformAction(context, UPGRADE_TRIGGER_NDFU_VERIFIED);
        } else {
            return GoOnWithPackage(context);
        }
        return CMD_COMPLETED;
    }

    CmdProcessResult GoOnWithPackage(CommandContext& context) {
        CModuleUpgrade& upgrade = context.moduleUpgrade;
        const UpgradePlugin::LoadResult loaded = m_plugin.SetupDllFunctions();
        if (loaded == UpgradePlugin::Invalid) {
            Announce(upgrade, UpgradeType::InvalidPackage);
            return Fail(context, TRV_INTERNAL_ERROR);
        }
        if (loaded == UpgradePlugin::NoPackage) {
            LOG_INFO("SetupParameters found no upgrade package");
            upgrade.SetUpgradeState(UpgradeState::NothingPending);
            upgrade.SetUpgradeType(UpgradeType::NoPackage);
        }
        if (WantsInfo())
            return ProcessGetInfo(context);

        if (loaded == UpgradePlugin::NoPackage) {
            upgrade.BroadcastUpgradeNotification();
        } else if (CmdId() == TRV_CMD_MODULE_UPGRADE_VERIFY) {
            CheckAndPerformAction(context, UPGRADE_TRIGGER_UPGRADE_VERIFIED);
        } else if (CmdId() == TRV_CMD_MODULE_UPGRADE_VERIFY_ACTIVATION) {
            CheckAndPerformAction(context, UPGRADE_TRIGGER_ACTIVATION_VERIFIED);
        } else if (m_source == UpgradeSource::Startup) {
            CheckAtStartup(context);
        } else if (m_source == UpgradeSource::Package) {
            GatherInformation(upgrade);
            CheckAndPerformAction(context, UPGRADE_TRIGGER_PACKAGE);
        } else {
            CheckAndPerformAction(context, UPGRADE_TRIGGER_MODULE);
        }
        return CMD_COMPLETED;
    }

    /// There may be nobody logged on yet to ask.
    void CheckAtStartup(CommandContext& context) {
        m_installFlag = 1;
        CGlobalSettings::Set(setting::UpgradeInstallOptions, m_installFlag);
        LOG_INFO("Trelvane start, dll found, set install flag SILENT");
        CModuleUpgrade& upgrade = context.moduleUpgrade;
        if (upgrade.IsUpgradeInfoGathered())
            return;
        if (!GatherInformation(upgrade))
            return Announce(upgrade, UpgradeType::InvalidPackage);
        CheckAndPerformAction(context, UPGRADE_TRIGGER_STARTUP);
        upgrade.SetUpgradeInfoGathered();
    }

    CmdProcessResult ProcessGetInfo(CommandContext& context) {
        CModuleUpgrade& upgrade = context.moduleUpgrade;
        if (!upgrade.IsUpgradeInfoGathered()) {
            if (!GatherInformation(upgrade)) {
                LOG_ERROR("Module upgrade command not started yet, failed to gather information.");
                return Fail(context, TRV_INTERNAL_ERROR);
            }
            LOG_INFO("Module upgrade command not started yet, managed to gather some information.");
        }
        return Respond(context, TRV_NO_ERRORS, upgrade.GetUpgradeInfoPayload());
    }

    bool GatherInformation(CModuleUpgrade& upgrade) {
        const auto info = m_plugin.GetUpgradeInfo();
        if (!info)
            return false;
        upgrade.SetModuleUpgradeModel(info->model);
        upgrade.SetModuleUpgradeTargetConfig(info->targetConfig);
        upgrade.SetModuleUpgradeCurrentConfig(info->currentConfig);
        upgrade.SetModuleUpgradeOperatorDomain(info->operatorDomain);
        upgrade.SetModuleUpgradeHPLMN(info->homePlmn);
        return true;
    }

    // ---- The module's answer ----

    ErrorCode ParseEEVINFO() {
        if (!m_pAtCmd->IsOk()) {
            LOG_WARNING("%s returned  ErrorCode = %d, abort", AtTraceForm(m_pAtCmd->m_command),
                        m_pAtCmd->m_nAtErrorCode);
            return m_pAtCmd->m_nAtErrorCode;
        }
        m_readUstate = kNothingToDo;
        for (const std::string& line : m_pAtCmd->m_answerList) {
            m_eevinfo += (m_eevinfo.empty() ? "" : "\r\n") + line.substr(0, kMaxInfoLine);
            std::string_view rest = line;
            if (!AtMatchPrefix(rest, "Upgrade State............ "))
                continue;
            if (const auto state = AtParseInt(rest)) {
                m_readUstate = *state;
                LOG_INFO("Upgrade state from EEVINFO = U%d", m_readUstate);
            } else {
                LOG_WARNING("Could not find Upgrade state integer in EEVINFO %s\r\n", line);
            }
        }
        m_plugin.SetModuleInfo(m_eevinfo);
        return TRV_NO_ERRORS;
    }

    std::string ParseEEVINFOString(std::string_view key) const {
        const auto& lines = m_pAtCmd->m_answerList;
        const auto line =
            std::find_if(lines.begin(), lines.end(), [key](auto& l) { return l.starts_with(key); });
        if (line != lines.end() && line->size() > key.size())
            return line->substr(key.size());
        LOG_WARNING("Could not find %s in EEVINFO\r\n", key);
        return "";
    }

    void ReadNdfuFacts(CModuleUpgrade& upgrade) const {
        upgrade.SetModuleUpgradeModel(ParseEEVINFOString("Model.................... "));
        std::string customization = ParseEEVINFOString("Network Customization.... ");
        upgrade.SetModuleUpgradeCurrentConfig(ParseEEVINFOString("Config. Set Revision..... "));
        upgrade.SetModuleUpgradeOperatorDomain(TakePart(customization));
        upgrade.SetModuleUpgradeHPLMN(TakePart(customization));
    }

    // ---- Deciding and doing ----

    void CheckAndPerformAction(CommandContext& context, UpgradeTrigger trigger) {
        LOG_INFO("CheckAndPerformAction input: trigger %d, m_installFlag %d, m_readUstate %d, ", trigger,
                 m_installFlag, m_readUstate);
        if (m_pAtCmd)
            LOG_INFO("CheckAndPerformAction m_eevinfo: %s", m_eevinfo);

        switch (m_readUstate) {
        case kNothingToDo:
            LOG_INFO("U State = 0, do nothing, potentially try again");
            break;
        case kInstallingNdfu:
            LOG_INFO("Module is installing due to NDFU");
            break;
        case kResetByUpgrade:
            Perform(context, context.moduleUpgrade.IsWithoutProgressInfo() ? UPGRADE_ACTION_DELETE_CONTAINER
                                                                           : UPGRADE_ACTION_ACTIVATION_NOTIF);
            break;
        case kNdfuWantsReset:
        case kResetByNdfu:
            PerformNdfu(context, trigger);
            break;
        default:
            if (!m_plugin.IsLoaded())
                LOG_ERROR("no dll handle");
            else if (const auto action = m_plugin.CheckNextAction(trigger, m_installFlag))
                Perform(context, *action);
        }
    }

    void PerformNdfu(CommandContext& context, UpgradeTrigger trigger) const {
        const CModuleUpgrade& upgrade = context.moduleUpgrade;
        const bool verified = trigger == UPGRADE_TRIGGER_NDFU_VERIFIED;
        if (!verified && trigger != UPGRADE_TRIGGER_STARTUP && trigger != UPGRADE_TRIGGER_MODULE)
            return;
        if (m_readUstate == kResetByNdfu) {
            const ErrorCode result = upgrade.SendUpgradeEvent(TRV_EVENT_NDFU_NOTIF, Words(1));
            LOG_INFO("CheckAndPerformAction sent an NDFU activation event, result = %d", result);
        } else if (!verified) {
            const ErrorCode result =
                upgrade.SendUpgradeEvent(TRV_EVENT_NDFU_NOTIF, upgrade.GetNDFUNotificationPayload());
            LOG_INFO("CheckAndPerformAction sent an NDFU notification event, result = %d", result);
        }
        if (verified)
            ResetModule(context);
    }

    void Perform(CommandContext& context, int32_t action) {
        if (action < UPGRADE_ACTION_NONE || action > UPGRADE_ACTION_CLOSE_GUI) {
            LOG_INFO("Action %d", action);
            return;
        }
        const ActionEffect& effect = kActions[action];
        LOG_INFO("Action %s", effect.name);

        CModuleUpgrade& upgrade = context.moduleUpgrade;
        if (effect.state)
            upgrade.SetUpgradeState(*effect.state);
        if (effect.type)
            Announce(upgrade, *effect.type);
        if (effect.result) {
            upgrade.SendUpgradeEvent(TRV_EVENT_UPGRADE_RESULT_NOTIF,
                                     upgrade.GetUpgradeResultNotificationPayload(*effect.result));
        }
        if (effect.sends == Sends::ConfigSet)
            GetAndSendNetConfigSet(context);
        else if (effect.sends != Sends::Nothing)
            GetAndSendItems(context, effect.sends == Sends::FilesWithProgress);
        if (effect.ending != Ending::None) {
            upgrade.SetUpgradeState(UpgradeState::NothingPending);
            m_plugin.DeleteContainer();
        }
        if (effect.ending == Ending::DeleteAndReset)
            ResetModule(context);
    }

    void GetAndSendNetConfigSet(CommandContext& context) {
        if (const auto configSet = m_plugin.GetConfigSet())
            SendFilesOverTC(context, {*configSet}, nullptr);
    }

    void GetAndSendItems(CommandContext& context, bool withProgress) {
        CModuleUpgrade& upgrade = context.moduleUpgrade;
        upgrade.SetWithoutProgressInfo(!withProgress);
        const auto files = m_plugin.GetFiles();
        if (!files)
            return;
        upgrade.SetTotalUpgradeSize(files->totalSize);
        const TFunctor progress = std::bind_front(&CModuleUpgrade::ReportUpgradeProgress, &upgrade);
        if (SendFilesOverTC(context, files->names, progress) && withProgress)
            upgrade.SetUpgradeState(UpgradeState::Sending);
    }

    /// Queues all of them or none: firmware with a file missing may leave the module unable to start. The
    /// transfers have copies, and run when the plug-in is no longer loaded.
    bool SendFilesOverTC(CommandContext& context, const std::vector<UpgradePlugin::ResourceName>& resources,
                         const TFunctor& progress) const {
        std::vector<CmdPtr> transfers;
        for (const auto& resource : resources) {
            LOG_INFO("idr_tag = %S, FileType = %S, progressInfo = %d", resource.name, resource.type,
                     progress != nullptr);
            Bytes request = m_plugin.Read(resource);
            LOG_INFO("size of file = %d Bytes", request.size());
            if (!ParseTunnelRequest(request)) {
                LOG_ERROR("Upgrade file %S is missing or invalid, nothing is sent", resource.name);
                return false;
            }
            transfers.push_back(MakeTransparentChannelSend(std::move(request), progress));
        }
        for (CmdPtr& transfer : transfers)
            context.cmdHandler.AddCommandToQueue(std::move(transfer));
        return true;
    }

    const UpgradeSource m_source = UpgradeSource::Client;
    int32_t m_readUstate = kNothingToDo;
    int32_t m_installFlag = 0;
    const CAtCmdString* m_pAtCmd = nullptr;
    std::string m_eevinfo;
    UpgradePlugin m_plugin;
};

}  // namespace

void AddUpgradeCommands(Catalog& catalog) {
    catalog.AddRequestsReading<CCmdModuleUpgrade>(
        {TRV_CMD_MODULE_UPGRADE_GET_INFO, TRV_CMD_MODULE_UPGRADE_VERIFY,
         TRV_CMD_MODULE_UPGRADE_VERIFY_ACTIVATION, TRV_CMD_MODULE_UPGRADE_VERIFY_NDFU_ACTIVATION});
    catalog.moduleUpgrade.Use<CCmdModuleUpgrade>();
}

}  // namespace trv
