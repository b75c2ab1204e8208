// The frequency bands. Both requests carry a count, and then a band id and a flag for each entry.

#include "Service/commands/commands.h"
#include "Service/core/catalog.h"
#include "Service/link/at_manage.h"

namespace trv {
namespace {

class CCmdGetFrequencyBands final : public CCmd {
public:
    using CCmd::CCmd;
    const CmdKind& Kind() const override { return kind::kGetFrequencyBands; }

private:
    CmdProcessResult Finish(CommandContext& context) override {
        uint32_t count = 0;
        PayloadWriter entries;
        for (const uint32_t id : BandSet::kIds) {
            if (m_read.IsOk() && m_read.m_listed.Contains(id)) {
                entries.U32(id).U32(m_read.m_flagged.Contains(id));
                ++count;
            }
        }
        return Respond(context, m_read.m_nAtErrorCode, PayloadWriter{}.U32(count).Raw(entries.Take()).Take());
    }

    using Read = CAtCmdReadSupportedAndEnabledFrequencyBands;
    const Read& m_read = AddAtCmdToList<Read>();
};

class CCmdSetFrequencyBands final : public CCmd {
public:
    using CCmd::CCmd;
    const CmdKind& Kind() const override { return kind::kSetFrequencyBands; }

private:
    CmdProcessResult SetupCmd(CommandContext& context) override {
        PayloadReader in{m_request.payload};
        BandSet bands;
        for (uint32_t left = in.U32(); left > 0 && in.Ok(); --left) {
            if (const uint32_t id = in.U32(); in.U32() == 1)
                bands.AddBand(id);
        }
        // What is missing from the request would be switched off.
        if (!in.Ok())
            return Respond(context, TRV_INVALID_PARAMETER);
        AddAtCmdToList<CAtCmdEnableFrequencyBands>(bands);
        return CMD_PENDING;
    }

    CmdProcessResult Finish(CommandContext& context) override { return Respond(context, FirstAtError()); }
};

}  // namespace

void AddBandCommands(Catalog& catalog) {
    catalog.AddRequestsWithoutPayload<CCmdGetFrequencyBands>({TRV_CMD_GET_FREQUENCY_BANDS});
    catalog.AddRequests<CCmdSetFrequencyBands>({TRV_CMD_SET_FREQUENCY_BANDS});
}

}  // namespace trv
