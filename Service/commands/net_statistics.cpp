// The traffic and the connected time of all connections together.

#include "Service/commands/commands.h"
#include "Service/core/module_state.h"
#include "Service/core/net_totals.h"
#include "Service/core/settings.h"

namespace trv {
namespace {

class CCmdPersistantNetStats final : public CCmd {
public:
    using CCmd::CCmd;
    const CmdKind& Kind() const override { return kind::kPersistantNetStats; }
    bool LogsAtResults() const override { return false; }

private:
    CmdProcessResult Process(CommandContext& context) override {
        if (CmdId() == TRV_CMD_RESET_PERSISTENT_NET_STATISTICS)
            return Respond(context, Reset(context.moduleState));
        const NetTotals totals = NetTotals::Load();
        PayloadWriter out;
        out.U64(totals.bytesSent).U64(totals.bytesReceived).U64(totals.milliseconds);
        return Respond(context, TRV_NO_ERRORS, out.Take());
    }

    static ErrorCode Reset(CModuleState& state) {
        const int64_t restarted = state.ResetSessionStatistics();
        // The totals have to count from the time that the history names, so they stay when it cannot be reset.
        if (!CGlobalSettings::GetInstance().ResetNetStatistics(restarted == -1 ? os::UnixTime() : restarted))
            return TRV_INTERNAL_ERROR;
        return NetTotals{}.Store() ? TRV_NO_ERRORS : TRV_INTERNAL_ERROR;
    }
};

}  // namespace

void AddNetStatistics(Catalog& catalog) {
    catalog.AddRequestsWithoutPayload<CCmdPersistantNetStats>(
        {TRV_CMD_GET_PERSISTENT_NET_STATISTICS, TRV_CMD_RESET_PERSISTENT_NET_STATISTICS});
}

}  // namespace trv
