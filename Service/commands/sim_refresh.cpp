// What follows when the SIM's toolkit has changed files.

#include "Service/commands/commands.h"
#include "Service/core/data_cache.h"
#include "Service/core/module_state.h"
#include "Service/link/at_generic.h"
#include "debuglog/log.h"
#include "platform/text.h"

namespace trv {
namespace {

/// The subscription itself may be another now.
class CCmdSATRsh final : public CCmd {
public:
    const CmdKind& Kind() const override { return kind::kSATRsh; }

private:
    CmdProcessResult Finish(CommandContext& context) override {
        context.dataCache.DropSimAnswers();
        if (m_imsi.IsOk())
            context.moduleState.UpdateImsiNumber(m_imsi.Answer());
        LOG_INFO(">> Broadcast: TRV_EVENT_SAT_REFRESH");
        context.respond(CommandPacket::Event(TRV_EVENT_SAT_REFRESH));
        return CMD_COMPLETED;
    }

    const CAtCmdString& m_imsi = AddAtCmdToList<CAtCmdString>("AT+CIMI\r\n");
};

// EF LOCI (3GPP TS 51.011), and where its fields are among its hexadecimal digits.
constexpr int32_t kLociBytes = 11;
constexpr size_t kPlmnAt = 8;
constexpr size_t kStatusAt = 20;
constexpr char kNoPlmn[] = "FFFFFF";
constexpr char kUpdated[] = "00";
constexpr char kNotUpdated[] = "01";

bool IsLoci(std::string_view text) {
    return text.size() == size_t{2} * kLociBytes && IsHexDigits(text);
}

/// A refresh can leave the SIM saying that its location is up to date while it names no network. This gives it
/// back the last known location, marked as stale, and has the module register afresh.
class CCmdLociChange final : public CCmd {
public:
    const CmdKind& Kind() const override { return kind::kLociChange; }

private:
    CmdProcessResult BeforeAtCmd(CommandContext&, size_t) override { return CheckAtResults(); }

    CmdProcessResult Finish(CommandContext& context) override {
        if (CheckAtResults() == CMD_FAILED)
            return CMD_FAILED;
        const std::string now = m_read.Answer();
        if (AtCount() > 1 || !IsLoci(now) || !now.substr(kPlmnAt).starts_with(kNoPlmn) ||
            !now.ends_with(kUpdated))
            return CMD_COMPLETED;

        LOG_INFO("Perform LOCI update");
        const std::string before = context.moduleState.GetLoci().value_or("");
        if (!IsLoci(before))
            return CMD_COMPLETED;
        AddAtCmdToList<CAtCmdWriteSimMem>(EF_LOCI, before.substr(0, kStatusAt) + kNotUpdated);
        AddAtCmdToList("AT*E2RESET\r\n");
        return CMD_PENDING;
    }

    CmdProcessResult CheckAtResults() const {
        if (FirstAtError() == TRV_NO_ERRORS)
            return CMD_PENDING;
        LOG_ERROR("Command aborted");
        return CMD_FAILED;
    }

    const CAtCmdReadSimMem& m_read = AddAtCmdToList<CAtCmdReadSimMem>(EF_LOCI, kLociBytes);
};

}  // namespace

void AddSimRefreshCommands(Catalog& catalog) {
    catalog.simRefresh.Use<CCmdSATRsh>();
    catalog.lociChange.Use<CCmdLociChange>();
}

}  // namespace trv
