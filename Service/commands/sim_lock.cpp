// The SIM's passwords and the module's network locks. No password may reach the log from here.

#include "Service/commands/commands.h"
#include "Service/core/module_state.h"
#include "Service/link/at_sim.h"
#include "Service/link/at_text.h"
#include "debuglog/log.h"
#include "protocol/sim_passwords.h"

namespace trv {
namespace {

using PinInfo = CAtCmdPinInformation;

struct PasswordType {
    SimPassword type;
    const char* facility;  ///< For +CLCK; null when there is no such lock to switch.
    PinInfo::Counter counter;

    bool IsNetworkLock() const { return counter >= PinInfo::Network; }
    bool Takes(std::string_view password) const {
        return LengthsOf(type).Fits(password.size()) && IsSafeAtText(password);
    }
};
/// What the module calls each password, and which of its counters counts the attempts at it.
constexpr PasswordType kPasswordTypes[] = {
    {SimPassword::Pin, "SC", PinInfo::Pin},
    {SimPassword::PukAndNewPin, nullptr, PinInfo::Pin},
    {SimPassword::PhoneToSim, "PS", PinInfo::Pin},
    {SimPassword::Network, "PN", PinInfo::Network},
    {SimPassword::NetworkSubset, "PU", PinInfo::NetworkSubset},
    {SimPassword::ServiceProvider, "SP", PinInfo::ServiceProvider},
    {SimPassword::Corporate, "PC", PinInfo::Corporate},
    {SimPassword::Esl, nullptr, PinInfo::Esl},
};
static_assert(std::ranges::equal(kPasswordTypes, kSimPasswords, {}, &PasswordType::type,
                                 &SimPasswordLengths::type),
              "every password that a request can name, and no other");
constexpr const PasswordType& kPin = kPasswordTypes[0];
constexpr const PasswordType& kPuk = kPasswordTypes[1];

/// A request's password type and the shortest password: a payload that holds no more lacks the password's NUL.
constexpr size_t kTypeAndShortestPassword = sizeof(uint32_t) + kShortestSimPassword;

const PasswordType* FindPasswordType(uint32_t number, bool needsFacility) {
    const auto* type =
        std::ranges::find(kPasswordTypes, number, [](const PasswordType& row) { return Number(row.type); });
    if (type != std::end(kPasswordTypes) && (!needsFacility || type->facility))
        return type;
    LOG_WARNING("Invalid Password type (%d)", number);
    return nullptr;
}

/// The attempts left for a network lock, as clients know them.
int32_t NetworkAttempts(const PinInfo& info, PinInfo::Counter counter, const CModuleState& state) {
    // Clients are shown the ESL lock as the network lock.
    if (counter == PinInfo::Network && state.GetCpinState() == SIM_PH_ESL_PIN)
        counter = PinInfo::Esl;
    const int32_t attempts = info.m_attempts[counter];
    return attempts >= 256 ? attempts - 255 : attempts;
}

class CCmdUnlockSim final : public CCmd {
public:
    using CCmd::CCmd;
    const CmdKind& Kind() const override { return kind::kUnlockSim; }
    bool LogsAtResults() const override { return false; }

private:
    CmdProcessResult SetupCmd(CommandContext& context) override {
        const std::string text = BuildAtText();
        if (text.empty()) {
            LOG_ERROR("Failed to setup command");
            return Fail(context, TRV_INTERNAL_ERROR, Words(0, 0));
        }
        AddAtCmdToList(text);
        m_info = &AddAtCmdToList<PinInfo>();
        AddAtCmdToList<CAtCmdSysGetSimLock>();
        return CMD_PENDING;
    }

    /// Empty when the request is refused.
    std::string BuildAtText() {
        PayloadReader in{m_request.payload};
        if (!in.LongerThan(kTypeAndShortestPassword)) {
            LOG_WARNING("SIM Password Cmd has to few arguments");
            return "";
        }
        m_type = FindPasswordType(in.U32(), false);
        if (!m_type)
            return "";
        const std::string password = in.Text();
        if (!m_type->Takes(password)) {
            LOG_WARNING("SIM Password Cmd has invalid password lengths");
            return "";
        }
        if (m_type != &kPuk)
            return Format("AT+CPIN=\"%s\"\r\n", password);
        if (const std::string newPin = in.Text(); kPin.Takes(newPin))
            return Format("AT+CPIN=\"%s\",\"%s\"\r\n", password, newPin);
        LOG_WARNING("SIM Password Cmd (PUK+PIN) has invalid password lengths");
        return "";
    }

    CmdProcessResult Finish(CommandContext& context) override {
        if (!m_info->IsOk()) {
            LOG_ERROR("%s", m_info->IsParsedWell() ? "Command failure" : "No PIN data aviable");
            return Fail(context, TRV_INTERNAL_ERROR, Words(0, 0));
        }
        const int32_t attempts = m_type->IsNetworkLock()
                                     ? NetworkAttempts(*m_info, m_type->counter, context.moduleState)
                                     : m_info->m_attempts[m_type->counter];
        ErrorCode result = GetAtCmd(0).m_nAtErrorCode;
        if (result == kCmeIncorrectPassword) {
            LOG_WARNING("Brisel workaround. Answers CME 16 instead of CME 11 or CME 12");
            result = attempts > 0 ? kCmeSimPin : kCmeSimPuk;
        } else if (result == kCmeUnknown && m_type->IsNetworkLock()) {
            result = TRV_SIM_NETWORK_LOCK_TIMER;
        }
        return Respond(context, result, Words(attempts, m_info->m_attempts[PinInfo::Puk]));
    }

    const PasswordType* m_type = nullptr;
    const PinInfo* m_info = nullptr;
};

/// A set-up that refuses its request leaves the AT list empty.
class CCmdFacilityLock final : public CCmd {
public:
    using CCmd::CCmd;
    const CmdKind& Kind() const override { return kind::kFacilityLock; }
    bool LogsAtResults() const override { return false; }

private:
    CmdProcessResult SetupCmd(CommandContext& context) override {
        if (CmdId() == TRV_CMD_CHANGE_SIM_PASSWORD)
            SetupCmd_ChangeSimPin();
        else if (CmdId() == TRV_CMD_QUERY_SIMLOCK_FACILITY)
            SetupCmd_QuerySimFacility();
        else if (CmdId() == TRV_CMD_ENABLE_SIMLOCK_FACILITY || CmdId() == TRV_CMD_DISABLE_SIMLOCK_FACILITY)
            SetupCmd_SimFacility(CmdId() == TRV_CMD_ENABLE_SIMLOCK_FACILITY);
        else
            SetupCmd_GetPinInformation();

        if (AtCount() > 0)
            return CMD_PENDING;
        LOG_ERROR("Command failure");
        return Fail(context, TRV_INTERNAL_ERROR);
    }

    void SetupCmd_ChangeSimPin() {
        PayloadReader in{m_request.payload};
        const std::string oldPin = in.Text();
        const std::string newPin = in.Text();
        // Two PINs, each with its NUL.
        const SimPasswordLengths& pin = LengthsOf(kPin.type);
        if (!in.LongerThan(2 * (pin.shortest + 1) - 1) || in.LongerThan(2 * (pin.longest + 1)))
            LOG_WARNING("SIM Change Password Cmd has invalid parameter length");
        else if (!kPin.Takes(oldPin))
            LOG_WARNING("SIM Password Cmd has invalid parameter (1) length / setup");
        else if (!kPin.Takes(newPin))
            LOG_WARNING("SIM Password Cmd has invalid parameter (2) length / setup");
        else
            AddChange(Format("AT+CPWD=\"SC\",\"%s\",\"%s\"\r\n", oldPin, newPin));
    }

    void SetupCmd_QuerySimFacility() {
        PayloadReader in{m_request.payload};
        const uint32_t number = in.U32();
        if (!in.Done())
            LOG_WARNING("SIM Facility lock cmd has invalid arguments");
        else if (const PasswordType* type = FindPasswordType(number, true))
            m_query = &AddAtCmdToList<CAtCmdInt>(Format("AT+CLCK=\"%s\",2\r\n", type->facility), "+CLCK:");
    }

    void SetupCmd_SimFacility(bool enable) {
        PayloadReader in{m_request.payload};
        if (!in.LongerThan(kTypeAndShortestPassword)) {
            LOG_WARNING("SIM Facility lock cmd has too few arguments");
            return;
        }
        const PasswordType* type = FindPasswordType(in.U32(), true);
        const std::string password = in.Text();
        if (type && type->Takes(password))
            AddChange(Format("AT+CLCK=\"%s\",%d,\"%s\"\r\n", type->facility, enable, password));
        else if (type)
            LOG_WARNING("Invalid Password length (%d)", password.size());
    }

    void SetupCmd_GetPinInformation() { m_info = &AddAtCmdToList<PinInfo>(); }

    /// A wrong password costs an attempt, so the counters are read back whatever the result.
    void AddChange(std::string text) {
        m_change = &AddAtCmdToList(std::move(text));
        SetupCmd_GetPinInformation();
    }

    CmdProcessResult Finish(CommandContext& context) override {
        const ErrorCode result = FirstAtError();
        if (m_query)
            return Respond(context, result, Words(m_query->IsOk() ? m_query->m_value : 0));
        if (m_change)
            context.moduleState.UpdateCpinFromError(m_change->m_nAtErrorCode);
        if (!m_info->IsOk())
            return Respond(context, result);

        const int last = CmdId() == TRV_CMD_GET_PIN_INFORMATION_EX ? PinInfo::Esl : PinInfo::Puk;
        PayloadWriter out;
        for (int i = PinInfo::Pin; i <= last; ++i) {
            const auto counter = static_cast<PinInfo::Counter>(i);
            const bool asRead = counter < PinInfo::Network || counter == PinInfo::Esl;
            out.I32(asRead ? m_info->m_attempts[counter]
                           : NetworkAttempts(*m_info, counter, context.moduleState));
        }
        return Respond(context, result, out.Take());
    }

    const CAtCmd* m_change = nullptr;
    const CAtCmdInt* m_query = nullptr;
    const PinInfo* m_info = nullptr;
};

}  // namespace

void AddSimLockCommands(Catalog& catalog) {
    catalog.AddRequests<CCmdUnlockSim>({TRV_CMD_UNLOCK_SIM});
    catalog.AddRequests<CCmdFacilityLock>({TRV_CMD_CHANGE_SIM_PASSWORD, TRV_CMD_QUERY_SIMLOCK_FACILITY,
                                           TRV_CMD_ENABLE_SIMLOCK_FACILITY, TRV_CMD_DISABLE_SIMLOCK_FACILITY,
                                           TRV_CMD_GET_PIN_INFORMATION, TRV_CMD_GET_PIN_INFORMATION_EX});
}

}  // namespace trv
