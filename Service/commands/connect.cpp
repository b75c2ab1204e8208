// Making the packet connection, and following it up until the PC has its address or the cause of its end is
// known.

#include <algorithm>

#include "Service/commands/commands.h"
#include "Service/core/auto_connect.h"
#include "Service/core/module_state.h"
#include "Service/core/network_adapter.h"
#include "Service/core/settings.h"
#include "Service/link/adapter.h"
#include "Service/link/at_generic.h"
#include "Service/link/at_text.h"
#include "Service/link/module_variant.h"
#include "debuglog/log.h"
#include "platform/text.h"

namespace trv {
namespace {

/// The module's account, and PDP context, for the PC's traffic.
constexpr int32_t kContextId = 1;

constexpr int32_t kPrimaryApn = 1;
constexpr int32_t kSecondaryApn = 2;

int32_t LastSuccessfulApn() {
    return CGlobalSettings::Get(setting::LastSuccessfulApn) == kSecondaryApn ? kSecondaryApn : kPrimaryApn;
}

std::string RemoveSpaces(std::string text) {
    std::erase(text, ' ');
    return text;
}

std::string ContextDefinition(const std::string& apn, const std::string& staticIp) {
    const bool blank = apn.starts_with("blank");
    const bool isStatic = !apn.empty() && !blank && staticIp.find('.') != staticIp.npos;
    return Format("AT+CGDCONT=%u,\"IP\",\"%s\",\"%s\",0,0\r\n", kContextId,
                  apn.empty() ? "no.apn.set"
                  : blank     ? ""
                              : apn,
                  isStatic ? staticIp : "0.0.0.0");
}

std::string AccountLogin(const std::string& userName, const std::string& password,
                         const std::string& protocols) {
    return Format("AT*EIAAUW=%u,1,\"%s\",\"%s\",%s\r\n", kContextId, userName, password, protocols);
}

class CCmdConnect final : public CCmd {
public:
    explicit CCmdConnect(const CommandPacket& request) : CCmd(request) {}
    CCmdConnect(bool connect, bool useSecondaryApn)
        : CCmd(connect ? TRV_CMD_CONNECT_NDIS : TRV_CMD_DISCONNECT),
          m_connect(connect),
          m_useSecondaryApn(useSecondaryApn),
          m_retriesLeft(connect ? 12 : 0) {}
    const CmdKind& Kind() const override { return kind::kConnect; }

private:
    CmdProcessResult SetupCmd(CommandContext& context) override {
        if (!m_connect) {
            context.moduleState.SetApnIndex(0);
            AddAtCmdToList("AT*ENAP=0\r\n");
        } else if (const ErrorCode error = SetupConnectCmd(context.moduleState)) {
            LOG_ERROR("Failed to populate AT command list");
            return Fail(context, error);
        }
        return CMD_PENDING;
    }

    ErrorCode SetupConnectCmd(CModuleState& state) {
        const auto profile = state.GetProfileInUse();
        if (!profile) {
            LOG_ERROR("Trying to connect while no profile set (CurrentProfileStatus %d, ProfileId %d)",
                      state.GetProfileStatus(), state.GetCurrentProfile().nProfileId);
            return TRV_NO_VALID_DATA;
        }
        m_profile = *profile;

        const int32_t apnIndex = ChooseApn();
        const std::string apn =
            RemoveSpaces(apnIndex == kSecondaryApn ? m_profile.szSecondaryApn : m_profile.szApn);
        const std::string staticIp = RemoveSpaces(m_profile.szStaticIp);
        const std::string protocols = m_profile.szAuthProt.empty() ? kDefaultAuthProt : m_profile.szAuthProt;
        if (!IsSafeAtText(apn) || !IsSafeAtText(staticIp) || !IsAuthProt(protocols)) {
            LOG_ERROR("Profile %s has an APN, address or authentication that cannot be sent",
                      m_profile.szProfileName);
            return TRV_NO_VALID_DATA;
        }
        // Also for a request that is about to be refused because a connection is up: the end of that connection
        // then counts as a failure of this APN, and is retried with the other one.
        state.SetApnIndex(apnIndex);

        const char* accountReset = PresentModule().accountReset;
        AddAtCmdToList(accountReset ? accountReset : Format("AT*EIAD=%u,1\r\n", kContextId));
        AddAtCmdToList(ContextDefinition(apn, staticIp));
        if (!m_profile.szUserName.empty() || !m_profile.szPassword.empty() || protocols != kDefaultAuthProt)
            AddCredentials(protocols);
        AddAtCmdToList("AT*E2NAP=1\r\n");
        AddAtCmdToList(Format("AT*ENAP=1,%u\r\n", kContextId));
        return TRV_NO_ERRORS;
    }

    int32_t ChooseApn() const {
        const int32_t last = LastSuccessfulApn();
        const int32_t other = last == kPrimaryApn ? kSecondaryApn : kPrimaryApn;
        const bool hasTwo = !m_profile.szSecondaryApn.empty();
        const int32_t index = !hasTwo ? kPrimaryApn : m_useSecondaryApn ? other : last;
        LOG_INFO("Last successful APN %d, use secondary APN %d, multiple APNs %d, use APN %d (%s)", last,
                 m_useSecondaryApn, hasTwo, index,
                 index == kSecondaryApn ? m_profile.szSecondaryApn : m_profile.szApn);
        return index;
    }

    void AddCredentials(const std::string& protocols) {
        const std::string& userName = m_profile.szUserName;
        const std::string& password = m_profile.szPassword;
        if (IsSafeAtText(userName + password) && (userName + password).find('\\') == userName.npos) {
            AddAtCmdToList(AccountLogin(userName, password, protocols));
            return;
        }
        LOG_INFO("Sending the credentials of %s in UCS2", userName);
        AddAtCmdToList("AT+CSCS=\"UCS2\"\r\n");
        AddAtCmdToList(
            AccountLogin(WideToUcs2Hex(FromAnsi(userName)), WideToUcs2Hex(FromAnsi(password)), protocols));
        // The module is still in UCS2 mode, so "IRA" has to be spelled in UCS2.
        AddAtCmdToList("AT+CSCS=\"004900520041\"\r\n");
    }

    CmdProcessResult BeforeAtCmd(CommandContext& context, size_t index) override {
        if (index > 0 || IsInternal())
            return CMD_PENDING;
        if (context.moduleState.IsConnectionActive()) {
            LOG_WARNING("Tried to connect while not ready for it");
            return Respond(context, TRV_ALREADY_CONNECTED_OR_CONNECTING);
        }
        auto_connect::OnClientConnect();
        return CMD_PENDING;
    }

    CmdProcessResult Finish(CommandContext& context) override {
        if (FirstAtError() == TRV_NO_ERRORS) {
            if (m_connect)
                CNetworkAdapter::SetDns({m_profile.szDns1, m_profile.szDns2});
            return Respond(context, TRV_NO_ERRORS);
        }
        if (m_retriesLeft-- > 0) {
            LOG_INFO("Retry CmdConnect");
            ContinueAtListFrom(0);
            return CMD_PENDING_SHORT_DELAY;
        }
        if (IsInternal() && m_connect) {
            LOG_CRITICAL("System Failed to connect. Reset All...");
            LOG_CRITICAL("...Resetting AutoConnect to prevent cyclic restarts");
            auto_connect::OnAutomaticConnectFailed();
            return CMD_FAILED_CRITICAL;
        }
        return Respond(context, TRV_FAILED_TO_CONNECT);
    }

    const bool m_connect = true;
    const bool m_useSecondaryApn = false;
    int m_retriesLeft = 1;
    ConnectionProfile m_profile;
};

/// The session-management causes of 3GPP TS 24.008.
constexpr std::pair<int32_t, ErrorCode> SmCauseTable[] = {
    {8, TRV_SM8_OP_DETERMINED_BARRING},
    {24, TRV_SM24_INSUFFICIENT_CAPABILITIES},
    {25, TRV_SM25_LLC_OR_SNDCP_FAILURE},
    {26, TRV_SM26_INSUFFICIENT_RESOURCES},
    {27, TRV_SM27_MISSING_OR_UNKNOWN_APN},
    {28, TRV_SM28_UNKNOWN_PDP},
    {29, TRV_SM29_USER_AUTHENTICATION_FAILED},
    {30, TRV_SM30_ACTIVATION_REJECTED_GGSN},
    {31, TRV_SM31_ACTIVATION_REJECTED},
    {32, TRV_SM32_SERVICE_NOT_SUPPORTED},
    {33, TRV_SM33_SERVICE_NOT_SUBSCRIBED},
    {34, TRV_SM34_SERVICE_OUT_OF_ORDER},
    {35, 1012},
    {36, TRV_NO_ERRORS},  // A regular deactivation.
    {37, TRV_SM37_QOS_NOT_ACCEPTED},
    {38, TRV_SM38_NETWORK_FAILURE},
    {39, 1015},
    {40, TRV_SM40_FEATURE_NOT_SUPPORTED},
    {41, TRV_SM41_SEMANTIC_ERROR},
    {42, TRV_SM42_SYNTACTICAL_ERROR},
    {43, TRV_SM43_UNKNOWN_PDP_CONTEXT},
    {44, TRV_SM44_SEMANTIC_ERRORS},
    {45, TRV_SM45_SYNTACTICAL_ERRORS},
    {46, TRV_SM46_PDP_WITHOUT_TFT},
    {47, TRV_SM47_MULTICAST_TIMEOUOT},
    {48, TRV_SM48_BCM_VIOLATION},
    {49, TRV_SM49_PDP_AUTHENTICATIO_FAILURE},
    {81, TRV_SM81_INVALID_TRANSACTION_ID},
    {95, TRV_SM95_SEMANTICALLY_INCORRECT},
    {96, TRV_SM96_INVALID_INFORMATION},
    {97, TRV_SM97_MSG_TYPE_NON_EXISTENT},
    {98, TRV_SM98_INCOMPATIBLE_MSG_TYPE},
    {99, TRV_SM99_INFOELEMENT_NON_EXISTANT},
    {100, TRV_SM100_CONDITIONAL_IE_ERROR},
    {101, TRV_SM101_UNCOMPATIBLE_MSG},
    {111, TRV_SM111_UNSPECIFIED_PROTOCOL_ERROR},
    {112, TRV_SM112_APN_INCOMPATIBLE},
};

/// The error that a "+CEER: " text stands for.
ErrorCode CauseOf(std::string_view report) {
    for (; !report.empty(); report.remove_prefix(1)) {
        if (report.starts_with("GMM10"))
            return TRV_IMPLICITY_DETATCHED;
        if (!AtMatchPrefix(report, " SM"))
            continue;
        const auto cause = AtParseInt(report);
        for (const auto& [listed, error] : SmCauseTable) {
            if (cause == listed)
                return error;
        }
        break;
    }
    return TRV_UNKNOWN_DETATCH_CAUSE;
}

/// Tells the clients of a change that the module has reported, once it is known what came of it.
class CCmdSystemConnection final : public CCmd {
public:
    CCmdSystemConnection(ConnectionState now, ConnectionState before) : m_now(now), m_before(before) {}
    const CmdKind& Kind() const override { return kind::kSystemConnection; }

private:
    /// At 250 ms each, about 20 s.
    static constexpr int kMaxAddressChecks = 80;
    static constexpr std::string_view kLinkLocal = "169.254";

    CmdProcessResult SetupCmd(CommandContext& context) override {
        if (m_now == CONNECTION_CONNECTING) {
            context.moduleState.UpdateExtendedConnectionState(m_now, TRV_NO_ERRORS);
            return CMD_COMPLETED;
        }
        if (m_now == CONNECTION_CONNECTED)
            Process_Connected(context.moduleState);
        else
            Process_NotConnected(context);
        return CMD_PENDING;
    }

    void Process_Connected(CModuleState& state) {
        if (const int32_t apnIndex = state.GetApnIndex(); apnIndex != 0) {
            CGlobalSettings::Set(setting::LastSuccessfulApn, apnIndex);
            LOG_INFO(
                "Connection ok from module (old state %d) - Setting last successful APN to current connect APN %d",
                m_before, apnIndex);
            state.SendProfileEvent();
            state.SetApnIndex(0);
        }
        m_query = &AddAtCmdToList<CAtCmdString>("AT+CGPADDR\r\n", "+CGPADDR: ", CAtCmdString::MultiLine);
    }

    void Process_NotConnected(CommandContext& context) {
        CModuleState& state = context.moduleState;
        if (const int32_t apnIndex = state.GetApnIndex(); apnIndex != 0) {
            if (state.GetCurrentProfile().szSecondaryApn.empty()) {
                LOG_INFO("Connection nok from module, but only one APN in profile");
            } else if (apnIndex == LastSuccessfulApn()) {
                LOG_INFO("Connection nok from module, retry with secondary APN");
                context.cmdHandler.AddCommandToQueue(MakeCommand<CCmdConnect>(true, true));
            } else {
                LOG_INFO("Connection nok from module, but already tried both APNs in profile");
            }
            state.SetApnIndex(0);
        }
        m_query = &AddAtCmdToList<CAtCmdString>("AT+CEER\r\n", "+CEER: ");
    }

    CmdProcessResult Finish(CommandContext& context) override {
        CModuleState& state = context.moduleState;
        if (!m_query->IsOk()) {
            LOG_ERROR("Could not extract AT command from list");
            state.UpdateExtendedConnectionState(m_now, TRV_AT_ERROR);
            return m_now == CONNECTION_CONNECTED ? CMD_FAILED : CMD_COMPLETED;
        }
        if (m_now != CONNECTION_CONNECTED)
            return ParseAndReportAtCeer(state);
        if (m_verifying)
            return CheckAdapterAddress(state);

        m_verifying = true;
        state.UpdateExtendedConnectionState(CONNECTION_VERIFYING, ParseModuleAddress());
        return CMD_PENDING_SHORT_DELAY;
    }

    CmdProcessResult ParseAndReportAtCeer(CModuleState& state) const {
        state.UpdateExtendedConnectionState(m_now, CauseOf(m_query->Answer()));
        return CMD_COMPLETED;
    }

    ErrorCode ParseModuleAddress() {
        ErrorCode result = TRV_NO_ERRORS;
        for (std::string_view line : m_query->m_answerList) {
            const auto id = AtParseInt(line);
            if (!id) {
                LOG_ERROR("Error in AT response #1");
                result = TRV_AT_ERROR;
            }
            if (id != kContextId)
                continue;
            const auto address = AtParseQuotedString(line, sizeof "255.255.255.255");
            if (!address) {
                LOG_ERROR("Error in AT response #2");
                return TRV_AT_ERROR;
            }
            if (result == TRV_NO_ERRORS && *address != CModuleState::kNoAddress)
                m_moduleAddress = address;
            return result;
        }
        LOG_ERROR("Error in AT response. Wrong IP Index, didn't find index %d", kContextId);
        m_moduleAddress = CModuleState::kNoAddress;
        return TRV_AT_ERROR;
    }

    bool IsStillWaiting(TransportResult result, const std::string& address) const {
        if (result == TP_NO_DEVICE)
            LOG_INFO("TP_GetIpAddress returned %d, attempt = %d", result, m_attempt);
        else if (address.starts_with(kLinkLocal))
            LOG_INFO("TP_GetIpAddress returned 169.254.*.*, attempt = %d", m_attempt);
        else if (m_moduleAddress && address != *m_moduleAddress)
            LOG_INFO("TP_GetIpAddress returned unupdated IP (%s, %s), attempt = %d", address, *m_moduleAddress,
                     m_attempt);
        else
            return false;
        return true;
    }

    CmdProcessResult CheckAdapterAddress(CModuleState& state) {
        std::string address;
        const TransportResult result = TP_GetIpAddress(address);
        const bool waiting = IsStillWaiting(result, address);
        if (waiting && m_attempt++ < kMaxAddressChecks)
            return CMD_PENDING_SHORT_DELAY;

        if (waiting || result != TP_OK) {
            state.UpdateExtendedConnectionState(
                m_now, address.starts_with(kLinkLocal) ? kErrorLinkLocalAddress : TRV_FAILED_TO_CONNECT);
        } else if (const auto dns = CNetworkAdapter::GetDns()) {
            state.UpdateExtendedConnectionState(m_now, TRV_NO_ERRORS, {address, dns->primary, dns->secondary});
        } else {
            state.UpdateExtendedConnectionState(m_now, TRV_NO_ERRORS, {address});
        }
        return CMD_COMPLETED;
    }

    CmdProcessResult OnAborted(CommandContext& context) override {
        // When the module was lost, another may be there by now, and this connection is not its.
        if (!m_verifying || context.moduleState.GetConnectionState() != CONNECTION_VERIFYING)
            return CCmd::OnAborted(context);
        LOG_WARNING("Connection aborted");
        context.moduleState.UpdateExtendedConnectionState(m_now, TRV_FAILED_TO_CONNECT);
        return CMD_COMPLETED;
    }

    const ConnectionState m_now, m_before;
    const CAtCmdString* m_query = nullptr;
    bool m_verifying = false;
    int m_attempt = 0;
    /// What the adapter has to get; without it any proper address will do.
    std::optional<std::string> m_moduleAddress;
};

}  // namespace

void AddConnect(Catalog& catalog) {
    catalog.AddRequestsWithoutPayload<CCmdConnect>({TRV_CMD_CONNECT_NDIS});
    catalog.connect.Use<CCmdConnect>();
    catalog.systemConnection.Use<CCmdSystemConnection>();
}

}  // namespace trv
