// The message relay: a small store of addressed data messages in the module.

#include "Service/core/catalog.h"
#include "Service/link/at_relay.h"
#include "Service/link/at_text.h"
#include "Service/messaging/sms/sms.h"
#include "platform/format.h"

namespace trv {
namespace {

class CCmdMessageRelay : public CCmd {
public:
    using CCmd::CCmd;
    const CmdKind& Kind() const override { return kind::kMessageRelay; }
    bool LogsAtResults() const override { return false; }

    /// A message's index, or the address and the data of one to send.
    struct Request {
        int32_t index = 0;
        std::string address, data;
    };
    static Request ReadPayload(PayloadReader& in, uint32_t cmdId) {
        Request request;
        if (cmdId == TRV_CMD_MSG_RELAY_READ_MSG || cmdId == TRV_CMD_MSG_RELAY_DELETE_MSG) {
            request.index = in.I32();
        } else if (cmdId != TRV_CMD_MSG_RELAY_SHOW_AVAILABLE_MSGS) {
            request.address = in.Text();
            request.data = in.Text();
        }
        return request;
    }

private:
    CmdProcessResult SetupCmd(CommandContext& context) override {
        PayloadReader in{m_request.payload};
        const auto [index, address, data] = ReadPayload(in, CmdId());
        bool safe = true;
        if (CmdId() == TRV_CMD_MSG_RELAY_SHOW_AVAILABLE_MSGS) {
            m_listing = &AddAtCmdToList<CAtCmdShowAvailableMessages>("AT*E2CRMR?\r\n");
        } else if (CmdId() == TRV_CMD_MSG_RELAY_READ_MSG) {
            m_index = index;
            m_read = &AddAtCmdToList<CAtCmdReadMessage>(Format("AT*E2CRMR=%d\r\n", m_index));
        } else if (CmdId() == TRV_CMD_MSG_RELAY_DELETE_MSG) {
            AddAtCmdToList<CAtCmdSendOrDeleteMessage>(Format("AT*E2CRMD=%d\r\n", index));
        } else {
            safe = IsSafeAtText(address) && IsSafeAtText(data);
            const char* name = CmdId() == TRV_CMD_MSG_RELAY_SEND_MSG ? "AT*E2CRMS" : "AT*E2CRMT";
            AddAtCmdToList<CAtCmdSendOrDeleteMessage>(
                Format("%s=%d,\"%s\",%d,\"%s\"\r\n", name, address.size(), address, data.size(), data));
        }
        return in.Ok() && safe ? CMD_PENDING : Fail(context, TRV_INVALID_PARAMETER);
    }

    CmdProcessResult Finish(CommandContext& context) override {
        if (const ErrorCode result = FirstAtError())
            return Respond(context, result);
        PayloadWriter out;
        if (m_listing) {
            out.U32(static_cast<uint32_t>(m_listing->m_messageIds.size()));
            for (const int32_t id : m_listing->m_messageIds)
                out.I32(id);
        } else if (m_read) {
            if (!m_read->m_secondText)
                return Respond(context, TRV_NO_VALID_DATA);
            out.I32(m_index).Text(*m_read->m_firstText).Text(*m_read->m_secondText);
        }
        return Respond(context, TRV_NO_ERRORS, out.Take());
    }

    const CAtCmdShowAvailableMessages* m_listing = nullptr;
    const CAtCmdReadMessage* m_read = nullptr;
    int32_t m_index = 0;
};

}  // namespace

void AddMessageRelay(Catalog& catalog) {
    catalog.AddRequestsReading<CCmdMessageRelay>({TRV_CMD_MSG_RELAY_SHOW_AVAILABLE_MSGS,
                                                  TRV_CMD_MSG_RELAY_READ_MSG, TRV_CMD_MSG_RELAY_DELETE_MSG,
                                                  TRV_CMD_MSG_RELAY_SEND_MSG, TRV_CMD_MSG_RELAY_SEND_TEST_MSG});
}

}  // namespace trv
