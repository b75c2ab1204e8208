// Learning about the network that the module has registered with, and choosing another.

#include "Service/commands/commands.h"
#include "Service/core/module_state.h"
#include "Service/link/at_network.h"
#include "Service/network_list/network_list.h"
#include "debuglog/log.h"

namespace trv {
namespace {

/// What follows the first double quote, up to the second.
std::string FirstQuoted(std::string_view text) {
    const size_t quote = text.find('"');
    text = quote == text.npos ? "" : text.substr(quote + 1);
    return std::string{text.substr(0, text.find('"'))};
}

NetworkNames DoTelstraWorkaroundForVerySlowSIM(const std::string& number) {
    const auto names = FindNetworkNames(LoadNetworkList(), number);
    if (!names)
        return {"Telstra Mobile", "Telstra Mobile"};
    LOG_INFO("Found matching plmn %s & %s", number, names->plmn);
    LOG_INFO("Setting short name \"%s\"", names->shortName);
    LOG_INFO("Setting long name \"%s\"", names->longName);
    return *names;
}

class CCmdSystemRegistration final : public CCmd {
public:
    const CmdKind& Kind() const override { return kind::kSystemRegistration; }

private:
    CmdProcessResult SetupCmd(CommandContext&) override {
        m_iccid = &AddAtCmdToList<CAtCmdReadSimMem>(EF_ICCID, 10);
        m_longName = &AddAtCmdToList<CAtCmdString>("AT+COPS=3,0;+COPS?\r\n", "+COPS: ");
        m_shortName = &AddAtCmdToList<CAtCmdString>("AT+COPS=3,1;+COPS?\r\n", "+COPS: ");
        m_number = &AddAtCmdToList<CAtCmdString>("AT+COPS=3,2;+COPS?\r\n", "+COPS: ");
        m_service = &AddAtCmdToList<CAtCmdServiceType>();
        AddAtCmdToList("AT+CMER=3,0,0,1,0\r\n");
        m_connection = &AddAtCmdToList<CAtCmdInt>("AT*ENAP?\r\n", "*ENAP:");
        m_loci = &AddAtCmdToList<CAtCmdReadSimMem>(EF_LOCI, 11);
        return CMD_PENDING;
    }

    CmdProcessResult BeforeAtCmd(CommandContext& context, size_t index) override {
        if (index > 0 && !IsAtCmdOk(index - 1))
            return CMD_FAILED;
        const CAtCmd* next = &GetAtCmd(index);
        if ((next == m_longName || next == m_shortName) && IsVerySlowSim()) {
            LOG_INFO("Telstra Workaround: Don't use COPS to get operator name, takes too long time.");
            SkipAtCmd();
        }
        if (next == m_connection)
            m_connectionWhenAsked = context.moduleState.GetConnectionState();
        return CMD_PENDING;
    }

    CmdProcessResult Finish(CommandContext& context) override {
        CModuleState& state = context.moduleState;
        const std::string number = FirstQuoted(m_number->Answer());
        const NetworkNames names = IsVerySlowSim()
                                       ? DoTelstraWorkaroundForVerySlowSIM(number)
                                       : NetworkNames{.shortName = FirstQuoted(m_shortName->Answer()),
                                                      .longName = FirstQuoted(m_longName->Answer())};
        state.UpdateExtendedRegistration(m_service->m_serviceType, names.longName, names.shortName, number,
                                         m_loci->Answer());
        state.TakeConnectionAnswer(static_cast<ConnectionState>(m_connection->m_value), m_connectionWhenAsked);
        return CMD_COMPLETED;
    }

    /// By the issuer's number, with the digits of each byte swapped as the SIM has them.
    bool IsVerySlowSim() const { return m_iccid->Answer().starts_with("981610"); }

    const CAtCmdString *m_iccid = nullptr, *m_loci = nullptr;
    const CAtCmdString *m_longName = nullptr, *m_shortName = nullptr, *m_number = nullptr;
    const CAtCmdServiceType* m_service = nullptr;
    const CAtCmdInt* m_connection = nullptr;
    ConnectionState m_connectionWhenAsked = CONNECTION_DISCONNECTED;
};

/// Reads the attach mode, which decides whether the circuit-switched registration counts.
class CCmdGenericInternal final : public CCmd {
public:
    const CmdKind& Kind() const override { return kind::kGenericInternal; }
    bool LogsAtResults() const override { return false; }

private:
    CmdProcessResult SetupCmd(CommandContext&) override {
        m_query = &AddAtCmdToList<CAtCmdInt>("AT*EATTM?\r\n", "*EATTM:");
        return CMD_PENDING;
    }

    CmdProcessResult Finish(CommandContext& context) override {
        context.moduleState.SetAttachMode(HandleResponse());
        return CMD_COMPLETED;
    }

    AttachMode HandleResponse() const {
        const int32_t mode = m_query->m_value;
        if (!m_query->IsOk()) {
            LOG_WARNING("Failed reading attach mode, error = %d, default to PS+CS", m_query->m_nAtErrorCode);
        } else if (mode < ATTACH_PS_AND_CS || mode > ATTACH_PS_ONLY) {
            LOG_WARNING("Invalid attach mode setting = %d, default to PS+CS", mode);
        } else {
            LOG_INFO("Settings for attach mode = %d", mode);
            return static_cast<AttachMode>(mode);
        }
        return ATTACH_PS_AND_CS;
    }

    const CAtCmdInt* m_query = nullptr;
};

class CCmdSetPlmnMode final : public CCmd {
public:
    explicit CCmdSetPlmnMode(const CommandPacket& request) : CCmd(request) { m_timeoutMs = 180000; }
    const CmdKind& Kind() const override { return kind::kSetPlmnMode; }
    bool LogsAtResults() const override { return false; }

    enum Mode : uint32_t { Automatic, Manual };
    struct Choice {
        Mode mode;
        int32_t plmn = 0, accessTechnology = 0;
    };
    /// The automatic choice, or a manual one of a network and its access technology. Nothing when the payload
    /// is neither, or has more.
    static std::optional<Choice> ReadPayload(PayloadReader& in, uint32_t /*cmdId*/) {
        const uint32_t mode = in.U32();
        if (mode == Automatic && in.Done())
            return Choice{Automatic};
        const int32_t plmn = in.I32();
        const int32_t accessTechnology = in.I32();
        if (mode == Manual && in.Done())
            return Choice{Manual, plmn, accessTechnology};
        return std::nullopt;
    }

private:
    CmdProcessResult SetupCmd(CommandContext& context) override {
        PayloadReader in{m_request.payload};
        const std::optional<Choice> choice = ReadPayload(in, CmdId());
        if (choice && choice->mode == Automatic) {
            AddAtCmdToList("AT+COPS=0\r\n");
            return CMD_PENDING;
        }
        if (choice) {
            // As a number, the id has lost the zeros that a country code may start with.
            AddAtCmdToList(Format("AT+COPS=1,2,\"%05d\",%d\r\n", choice->plmn, choice->accessTechnology));
            return CMD_PENDING;
        }
        LOG_ERROR("Failed to setup command");
        return Fail(context, TRV_INTERNAL_ERROR);
    }

    CmdProcessResult Finish(CommandContext& context) override {
        if (IsAtCmdOk(0))
            return Respond(context, TRV_NO_ERRORS);
        LOG_ERROR("Command failure");
        return Fail(context, FirstAtError());
    }
};

}  // namespace

void AddRegistrationCommands(Catalog& catalog) {
    catalog.AddRequestsReading<CCmdSetPlmnMode>({TRV_CMD_SET_REGISTER_MODE});
    catalog.systemRegistration.Use<CCmdSystemRegistration>();
    catalog.queryAttachMode.Use<CCmdGenericInternal>();
}

}  // namespace trv
