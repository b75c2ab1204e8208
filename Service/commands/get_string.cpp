// The requests whose answer is one text.

#include "Service/commands/get_string.h"

#include <algorithm>

#include "Service/commands/commands.h"
#include "Service/core/data_cache.h"
#include "Service/core/module_state.h"
#include "Service/link/at_sim.h"
#include "Service/link/at_text.h"
#include "Service/link/at_version.h"
#include "Service/link/sim_files.h"
#include "debuglog/log.h"

namespace trv {
namespace {

constexpr size_t kMaxAnswerLine = 500;
constexpr size_t kMaxCustomCommand = 4000;

struct PlainQuery {
    uint32_t id;
    const char* command;
    const char* prefix = "";
};
constexpr PlainQuery kPlainQueries[] = {
    {TRV_CMD_GET_IMEI, "AT+CGSN\r\n"},
    {TRV_CMD_GET_IMSI, "AT+CIMI\r\n"},
    {TRV_CMD_GET_OWN_NUMBER, "AT+CNUM\r\n", "+CNUM: "},
    {TRV_CMD_GET_MODEL, "AT+CGMM\r\n"},
    {TRV_CMD_GET_FIRMWARE_REVISION, "AT+CGMR\r\n"},
    {TRV_CMD_GET_INDICATORS, "AT+CIND?\r\n", "+CIND: "},
    {TRV_CMD_GET_MANUFACTURER, "AT+CGMI\r\n"},
    {TRV_CMD_SCAN_NETWORKS, "AT+COPS=?\r\n", "+COPS: "},
};

/// From `"alpha","number",type`, where the alpha may be left out.
std::string OwnNumber(std::string_view fields) {
    constexpr char kCaller[] = "CCmdGetString::Process";
    const size_t start = fields.find_first_not_of(' ');
    if ((start == fields.npos || fields[start] != ',') && !AtParseQuotedString(fields))
        LOG_AS(kCaller, log::kError, "Parse error on +CNUM, First parameter");
    const std::optional<std::string> number = AtParseQuotedString(fields);
    if (!number)
        LOG_AS(kCaller, log::kError, "Parse error on +CNUM, Second parameter");
    return number.value_or("");
}

class CCmdGetString final : public CCmd {
public:
    enum Caching { Uncached, Cached };
    CCmdGetString(const CommandPacket& request, Caching caching) : CCmd(request), m_caching(caching) {}
    const CmdKind& Kind() const override { return kind::kGetString; }
    bool LogsAtResults() const override { return false; }

    /// A custom AT command keeps its whole payload, which its step reads; the queries take none.
    static void ReadPayload(PayloadReader& in, uint32_t cmdId) {
        if (cmdId == TRV_CMD_SEND_AT_COMMAND)
            in.Rest();
    }

private:
    CmdProcessResult SetupCmd(CommandContext& context) override {
        if (const auto cached = context.dataCache.GetStringById(CmdId())) {
            LOG_INFO("String found in cache: %s", *cached);
            return Respond(context, TRV_NO_ERRORS, StringPayload(cached));
        }
        const CModuleState& state = context.moduleState;
        if (CmdId() == TRV_CMD_GET_IP_ADDRESS)
            return Respond(context, TRV_NO_ERRORS, StringPayload(state.GetIpAddress()));
        if (CmdId() == TRV_CMD_GET_DNS_SERVERS)
            return Respond(context, TRV_NO_ERRORS,
                           StringPairPayload(state.GetPrimaryDns(), state.GetSecondaryDns()));

        m_query = AddQuery(PresentModule());
        if (m_query)
            return CMD_PENDING;
        LOG_ERROR("Command not implemented / Invalid parameter");
        return Respond(context, TRV_INVALID_PARAMETER, StringPayload(std::nullopt));
    }

    const CAtCmdString* AddQuery(const ModuleVariant& module) {
        switch (CmdId()) {
        case TRV_CMD_SEND_AT_COMMAND:
            return AddCustomCommand();
        case TRV_CMD_GET_ICCID:
            return &AddAtCmdToList<CAtCmdReadSimMem>(EF_ICCID, 10);
        case TRV_CMD_SMS_GET_SERVICE_CENTER:
            return &AddAtCmdToList<CAtCmdSMSServiceCenter>();
        case TRV_CMD_GET_HW_VERSION:
            return &AddAtCmdToList<CAtCmdHwVersion>(module);
        case TRV_CMD_GET_CUSTOMIZATION_VERSION:
            return &AddAtCmdToList<CAtCmdCustVersion>(module);
        case TRV_CMD_GET_FW_PRODUCT:
            return &AddAtCmdToList<CAtCmdFwProduct>(module);
        case TRV_CMD_GET_NETWORK_CUSTOMIZATION_VERSION:
            return &AddAtCmdToList<CAtCmdNetwCustVersion>();
        case TRV_CMD_GET_CURRENT_NETWORK_SETTING:
            return &AddAtCmdToList<CAtCmdCurrNetworkSetting>();
        }
        for (const PlainQuery& query : kPlainQueries) {
            if (query.id == CmdId())
                return &AddAtCmdToList<CAtCmdString>(query.command, query.prefix);
        }
        LOG_WARNING("CCmdGetString: CmdId %d is not implemented", CmdId());
        return nullptr;
    }

    // The text goes to the module as it is: that is what this request is for.
    const CAtCmdString* AddCustomCommand() {
        PayloadReader in{m_request.payload};
        // The time-out, and at least a byte of the command.
        if (!in.LongerThan(sizeof(uint32_t))) {
            LOG_ERROR("Invalid parameter");
            return nullptr;
        }
        const uint32_t requestedMs = in.U32();
        // The module serves every client: one command must not hold it for days.
        if (requestedMs != 0)
            m_timeoutMs = std::min(requestedMs, kLongestCommandTimeoutMs);
        bool terminated = false;
        const std::string text = in.TextOrRest(terminated);

        const char* fault = !text.starts_with("AT") && !text.starts_with("at") ? "Not an AT command"
                            : text.size() > kMaxCustomCommand                  ? "Too long"
                            : !terminated || !text.ends_with("\r\n") ? "AT command not ending with <CR><LF>"
                                                                     : nullptr;
        if (fault) {
            LOG_ERROR("Invalid parameter: %s", fault);
            return nullptr;
        }
        LOG_INFO("Custom AT Cmd: \"%s\"", AtTraceForm(text));
        if (requestedMs > m_timeoutMs)
            LOG_WARNING("Timeout of %u ms cut to %u ms, the longest of the service's own commands", requestedMs,
                        m_timeoutMs);
        if (m_timeoutMs >= 4000)
            LOG_INFO("Timeout set to: %d ms", m_timeoutMs);
        else
            LOG_WARNING("Short Timeout: %d ms", m_timeoutMs);
        return &AddAtCmdToList<CAtCmdString>(text, "", CAtCmdString::MultiLine);
    }

    CmdProcessResult Finish(CommandContext& context) override {
        const ErrorCode result = m_query->m_nAtErrorCode;
        if (m_query->m_multiLine)
            return Respond(context, result, LineListPayload(m_query->m_answerList));

        std::optional<std::string> text = m_query->m_answer;
        if (text && CmdId() == TRV_CMD_GET_OWN_NUMBER)
            text = OwnNumber(*text);
        if (text && CmdId() == TRV_CMD_GET_ICCID && !(text = DecodeIccid(*text))) {
            LOG_WARNING("Unexpected length, the BCD length of ICCID should always be even.");
            return Respond(context, TRV_TYPE_CONVERSION_ERROR, StringPayload(m_query->m_answer));
        }
        if (text && m_caching == Cached && result == TRV_NO_ERRORS)
            context.dataCache.AddStringById(CmdId(), *text);
        return Respond(context, result, StringPayload(text));
    }

    Caching m_caching;
    const CAtCmdString* m_query = nullptr;
};

}  // namespace

Bytes StringPayload(const std::optional<std::string>& text) {
    return PayloadWriter{}.Text(text.value_or("N/A")).Take();
}

Bytes StringPairPayload(std::string_view first, std::string_view second) {
    return PayloadWriter{}.Text(first.substr(0, kMaxAnswerLine)).Text(second.substr(0, kMaxAnswerLine)).Take();
}

Bytes LineListPayload(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text.append(line, 0, kMaxAnswerLine).append("\r\n");
    if (!text.empty())
        text[text.size() - 2] = '\0';
    return ToBytes(AsBytes(text));
}

void AddStringGetters(Catalog& catalog) {
    // Their answers do not change while the port stays open, and are cached.
    catalog.AddRequestsReading<CCmdGetString>(
        {TRV_CMD_GET_IMEI, TRV_CMD_GET_ICCID, TRV_CMD_GET_OWN_NUMBER, TRV_CMD_GET_MODEL,
         TRV_CMD_GET_FIRMWARE_REVISION, TRV_CMD_GET_MANUFACTURER, TRV_CMD_GET_IP_ADDRESS,
         TRV_CMD_GET_DNS_SERVERS, TRV_CMD_GET_HW_VERSION, TRV_CMD_GET_CUSTOMIZATION_VERSION,
         TRV_CMD_GET_FW_PRODUCT, TRV_CMD_GET_NETWORK_CUSTOMIZATION_VERSION, TRV_CMD_SMS_GET_SERVICE_CENTER},
        CCmdGetString::Cached);
    catalog.AddRequestsReading<CCmdGetString>({TRV_CMD_GET_IMSI, TRV_CMD_GET_INDICATORS, TRV_CMD_SCAN_NETWORKS,
                                               TRV_CMD_GET_CURRENT_NETWORK_SETTING, TRV_CMD_SEND_AT_COMMAND},
                                              CCmdGetString::Uncached);
}

}  // namespace trv
