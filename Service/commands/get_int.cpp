// The requests whose answer is one number.

#include "Service/commands/commands.h"
#include "Service/core/data_cache.h"
#include "Service/core/module_state.h"
#include "Service/core/settings.h"
#include "Service/link/at_network.h"
#include "Service/link/at_sim.h"
#include "Service/link/module_variant.h"
#include "debuglog/log.h"

namespace trv {
namespace {

class CCmdGetInt final : public CCmd {
public:
    using CCmd::CCmd;
    const CmdKind& Kind() const override { return kind::kGetInt; }
    bool LogsAtResults() const override { return false; }

private:
    CmdProcessResult SetupCmd(CommandContext& context) override {
        const CModuleState& state = context.moduleState;
        switch (CmdId()) {
        case TRV_CMD_GET_GPS_COM_PORT:
            return AnswerGpsPort(context);
        case TRV_CMD_GET_MNC_LENGTH:
            return SendIntResponse(context, state.GetMncLength(),
                                   state.GetMncLength() ? TRV_NO_ERRORS : TRV_NO_VALID_DATA);
        case TRV_CMD_GET_DISCONNECT_CAUSE:
            return SendIntResponse(context, state.GetDisconnectCause());
        case TRV_CMD_GET_REGISTER_MODE:
            return Ask<CAtCmdInt>("AT+COPS?\r\n", "+COPS:");
        case TRV_CMD_GET_RADIO_STATE:
            return Ask<CAtCmdSysGetCFUN>();
        case TRV_CMD_GET_W_DISABLE_STATE:
            return Ask<CAtCmdGetWDisableState>();
        case TRV_CMD_GET_SIMLOCK_STATE:
            return Ask<CAtCmdSysGetSimLock>();
        case TRV_CMD_GET_CONNECTION_STATE:
            m_connectionWhenAsked = state.GetConnectionState();
            return Ask<CAtCmdInt>("AT*ENAP?\r\n", "*ENAP:");
        default:
            LOG_ERROR("Command not implemented");
            return Fail(context, TRV_NOT_IMPLEMENTED, Words(0));
        }
    }

    template <class Query, class... Args>
    CmdProcessResult Ask(Args... arguments) {
        m_query = &AddAtCmdToList<Query>(arguments...);
        return CMD_PENDING;
    }

    CmdProcessResult AnswerGpsPort(CommandContext& context) {
        if (const auto cached = context.dataCache.GetIntById(CmdId())) {
            LOG_INFO("Integer found in cache: %d", *cached);
            return SendIntResponse(context, *cached);
        }
        int32_t number = 0;
        if (TP_GetDevicePortNumber(CGlobalSettings::GetInstance().GetGpsDeviceList(), number) != TP_OK)
            return SendIntResponse(context, 0, TRV_INTERNAL_ERROR);
        context.dataCache.AddIntById(CmdId(), number);
        return SendIntResponse(context, number);
    }

    CmdProcessResult Finish(CommandContext& context) override {
        if (CmdId() != TRV_CMD_GET_CONNECTION_STATE)
            return SendIntResponse(context, m_query->m_value, FirstAtError());

        CModuleState& state = context.moduleState;
        const auto connection = static_cast<ConnectionState>(m_query->m_value);
        if (m_query->IsOk() && connection != m_connectionWhenAsked) {
            LOG_WARNING("ConnectionState Mismatch. Trelvane thinks %d, Module says %d. Updating Trelvane.",
                        m_connectionWhenAsked, connection);
            state.TakeConnectionAnswer(connection, m_connectionWhenAsked);
        } else if (PresentModule().refusesConnectionQueryWhenDown && FirstAtError() == kCmeRefused) {
            LOG_WARNING("Brisel Workaround: Says 263 on ENAP?. Take that as we are disconnected.");
            state.TakeConnectionAnswer(CONNECTION_DISCONNECTED, m_connectionWhenAsked);
            return SendIntResponse(context, CONNECTION_DISCONNECTED);
        }
        return SendIntResponse(context, connection, FirstAtError());
    }

    CmdProcessResult SendIntResponse(CommandContext& context, int32_t value, ErrorCode result = TRV_NO_ERRORS) {
        return Respond(context, result, Words(value));
    }

    const CAtCmdInt* m_query = nullptr;
    ConnectionState m_connectionWhenAsked = CONNECTION_DISCONNECTED;
};

}  // namespace

void AddIntGetters(Catalog& catalog) {
    catalog.AddRequestsWithoutPayload<CCmdGetInt>({TRV_CMD_GET_MNC_LENGTH, TRV_CMD_GET_REGISTER_MODE,
                                                   TRV_CMD_GET_RADIO_STATE, TRV_CMD_GET_W_DISABLE_STATE,
                                                   TRV_CMD_GET_CONNECTION_STATE, TRV_CMD_GET_DISCONNECT_CAUSE,
                                                   TRV_CMD_GET_SIMLOCK_STATE, TRV_CMD_GET_GPS_COM_PORT});
    catalog.getInt.Use<CCmdGetInt>();
}

}  // namespace trv
