// The filters that decide which messages wake the PC.

#include "Service/link/at_generic.h"
#include "Service/link/at_text.h"
#include "Service/messaging/sms/cmd_sms.h"
#include "Service/messaging/sms/sms.h"
#include "debuglog/log.h"

namespace trv {
namespace {

class CCmdSmsFilter : public CCmd {
public:
    using CCmd::CCmd;
    const CmdKind& Kind() const override { return kind::kSmsFilter; }
    bool LogsAtResults() const override { return false; }

    /// The index of the filter to delete, when it is there. An added filter keeps its whole payload: its fields
    /// are read as they are set, and the log tells its size.
    static std::optional<int32_t> ReadPayload(PayloadReader& in, uint32_t cmdId) {
        if (cmdId == TRV_CMD_SMS_FILTER_ADD)
            in.Rest();
        if (cmdId != TRV_CMD_SMS_FILTER_DELETE)
            return std::nullopt;
        const int32_t index = in.I32();
        return in.Ok() ? std::optional{index} : std::nullopt;
    }

private:
    CmdProcessResult SetupCmd(CommandContext& context) override {
        if (!context.moduleState.IsWakeSupported()) {
            LOG_WARNING("SMS filter config command - not supported in module");
            return Respond(context, TRV_NOT_SUPPORTED);
        }
        PayloadReader in{m_request.payload};
        // A payload too short for its fields is kept whole, so its size is the one that the client sent.
        const size_t size = m_request.payload.size();
        switch (CmdId()) {
        case TRV_CMD_SMS_FILTER_ADD:
            // More than the index and one NUL: room for the NULs of both the address and the user data.
            if (in.LongerThan(sizeof(int32_t) + 1))
                return SetupAdd(context, in);
            LOG_WARNING("Add SMS filter command has incorrect payload size (%d)", size);
            return Respond(context, TRV_INTERNAL_ERROR);
        case TRV_CMD_SMS_FILTER_DELETE:
            if (const auto index = ReadPayload(in, CmdId()))
                return Run(Format("AT*EECWMF=0,%d\r\n", *index));
            LOG_WARNING("Delete SMS filter command has incorrect payload size (%d)", size);
            return Respond(context, TRV_INTERNAL_ERROR);
        case TRV_CMD_SMS_FILTER_CLEAR:
            return Run("AT*EECWMF=2\r\n");
        default:
            return Run("AT*EECWMF?\r\n");
        }
    }

    CmdProcessResult SetupAdd(CommandContext& context, PayloadReader& in) {
        const int32_t index = in.I32();
        const std::string address = in.Text();
        const std::string userData = in.Text();
        if (!in.Ok() || !IsSafeAtText(address) || !IsSafeAtText(userData))
            return Respond(context, TRV_INVALID_PARAMETER);
        return Run(Format("AT*EECWMF=1,%d,\"%s\"", index, userData) +
                   (address.empty() ? "" : Format(",\"%s\"", address)) + "\r\n");
    }

    CmdProcessResult Run(std::string text) {
        m_atCmd = &AddAtCmdToList<CAtCmdString>(std::move(text), "*EECWMF:", CAtCmdString::MultiLine);
        return CMD_PENDING;
    }

    CmdProcessResult Finish(CommandContext& context) override {
        if (!m_atCmd->IsOk() || CmdId() != TRV_CMD_SMS_FILTER_LIST)
            return Respond(context, m_atCmd->m_nAtErrorCode);
        RecordList filters;
        for (std::string_view line : m_atCmd->m_answerList) {
            const auto index = AtParseInt(line);
            const auto userData = AtParseQuotedString(line);
            const std::string address = AtParseQuotedString(line).value_or("");
            if (!index)
                LOG_ERROR("List SMS filter command - failed parsing index");
            if (!userData)
                LOG_ERROR("List SMS filter command - failed parsing user data");
            if (!index || !userData)
                return Respond(context, TRV_INTERNAL_ERROR);
            filters.Add(PayloadWriter{}.I32(*index).Text(address).Text(*userData).Take());
        }
        return Respond(context, TRV_NO_ERRORS, filters.Counted());
    }

    const CAtCmdString* m_atCmd = nullptr;
};

}  // namespace

void AddSmsFilters(Catalog& catalog) {
    // An index is the first word; a shorter payload is kept whole, since the log tells its size.
    catalog.AddRequestsReading<CCmdSmsFilter>(
        {TRV_CMD_SMS_FILTER_ADD, TRV_CMD_SMS_FILTER_DELETE, TRV_CMD_SMS_FILTER_CLEAR, TRV_CMD_SMS_FILTER_LIST});
}

}  // namespace trv
