#include "Service/commands/set_generic.h"

#include "Service/commands/commands.h"
#include "Service/core/auto_connect.h"
#include "Service/core/module_state.h"
#include "Service/link/at_text.h"
#include "debuglog/log.h"

namespace trv {

CmdProcessResult CCmdSetGeneric::SetupCmd(CommandContext& context) {
    if (AtCount() > 0)
        return CMD_PENDING;
    std::string text = BuildAtText(context);
    if (text.empty()) {
        LOG_ERROR("Invalid parameter / Command not implemented");
        return Fail(context, TRV_INVALID_PARAMETER);
    }
    AddAtCmdToList(std::move(text));
    return CMD_PENDING;
}

// The client has its answer before the events of what the answer told the service.
CmdProcessResult CCmdSetGeneric::Finish(CommandContext& context) {
    const ErrorCode result = FirstAtError();
    if (IsInternal())
        return CMD_COMPLETED;
    Respond(context, result);
    context.moduleState.UpdateCpinFromError(result);
    if (result == kErrorRadioSwitchedOff)
        context.moduleState.UpdateE2CFUN(W_DISABLE_ENABLED);
    return CMD_COMPLETED;
}

std::string CCmdSetGeneric::BuildAtText(CommandContext& context) {
    switch (CmdId()) {
    case TRV_CMD_RESET_MODULE:
        return "AT*E2RESET\r\n";
    case TRV_CMD_SET_RSSI_REPORTING:
        return SetupCmd_SetRssiReporting();
    case TRV_CMD_DISCONNECT:
        auto_connect::OnDisconnect();
        context.moduleState.SetApnIndex(0);
        return "AT*ENAP=0\r\n";
    case TRV_CMD_GPS_SUPL_NOTIFICATION_RESPONSE:
        return SetupCmd_GpsSuplNotifResp();
    case TRV_CMD_CERTIFICATE_UNKNOWN_RESPONSE:
        return SetupCmd_CertificateUnknownResp();
    case TRV_CMD_PROVISIONING_INSTALL_RESPONSE:
        return SetupCmd_ProvisioningInstallResp();
    default:
        return "";
    }
}

std::string CCmdSetGeneric::SetupCmd_SetRssiReporting() const {
    PayloadReader in{m_request.payload};
    const uint32_t interval = in.U32();
    const uint32_t level = in.U32();
    if (!in.Ok()) {
        LOG_WARNING("Set RSSI reporting command has wrong number of arguments (payload_size %d)",
                    m_request.payload.size());
    } else if (interval > 600) {
        LOG_WARNING("Set RSSI reporting command has invalid interval > 600 (%u)", interval);
    } else if (level > 5) {
        LOG_WARNING("Set RSSI reporting command has invalid level > 5 (%u)", level);
    } else {
        LOG_INFO("Set RSSI reporting (interval %d, level %d)", interval, level);
        return Format("AT*EMIBRR=%d,%d\r\n", interval, level);
    }
    return "";
}

std::string CCmdSetGeneric::SetupCmd_GpsSuplNotifResp() const {
    PayloadReader in{m_request.payload};
    const uint32_t id = in.U32();
    const uint32_t allow = in.U32();
    if (!in.Done()) {
        LOG_WARNING("GPS SUPL notify response command has wrong number of arguments (payload_size %d)",
                    m_request.payload.size());
        return "";
    }
    LOG_INFO("Received GPS SUPL notif response (id %d, allow %d)", id, allow);
    return Format("AT*E2GPSSUPLNIREPLY=%d,%d\r\n", id, allow != 0);
}

std::string CCmdSetGeneric::SetupCmd_CertificateUnknownResp() const {
    PayloadReader in{m_request.payload};
    const uint32_t id = in.U32();
    const uint32_t allow = in.U32();
    if (!in.Done()) {
        LOG_WARNING("Certificate unknown response command has wrong number of arguments (payload_size %d)",
                    m_request.payload.size());
        return "";
    }
    LOG_INFO("Received certificate unknown response (id %d, allow %d)", id, allow);
    return Format("AT*E2CERTUNREPLY=%d,%d\r\n", id, allow != 0);
}

std::string CCmdSetGeneric::SetupCmd_ProvisioningInstallResp() const {
    PayloadReader in{m_request.payload};
    const uint32_t id = in.U32();
    const uint32_t allow = in.U32();
    const std::string pin = in.TextOrRest();
    if (!in.Ok()) {
        LOG_WARNING("Provisioning install response command has wrong number of arguments (payload_size %d)",
                    m_request.payload.size());
        return "";
    }
    LOG_INFO("Received provisioning install response (id %d, allow %d)", id, allow);
    return IsSafeAtText(pin) ? Format("AT*E2PROVA=%d,%d,\"%s\"\r\n", id, allow != 0, pin) : "";
}

void AddGenericSetters(Catalog& catalog) {
    catalog.AddRequests<CCmdSetGeneric>({TRV_CMD_RESET_MODULE, TRV_CMD_SET_RSSI_REPORTING, TRV_CMD_DISCONNECT,
                                         TRV_CMD_GPS_SUPL_NOTIFICATION_RESPONSE,
                                         TRV_CMD_CERTIFICATE_UNKNOWN_RESPONSE,
                                         TRV_CMD_PROVISIONING_INSTALL_RESPONSE});
    catalog.setGeneric.Use<CCmdSetGeneric>();
    catalog.sendAtText.Use<CCmdSetGeneric>();
}

}  // namespace trv
