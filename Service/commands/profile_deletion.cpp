// Deleting the internet account that the module has kept, so that it does not connect with it by itself.

#include <algorithm>

#include "Service/commands/commands.h"
#include "Service/core/catalog.h"
#include "Service/link/at_generic.h"
#include "Service/link/at_text.h"
#include "debuglog/log.h"

namespace trv {
namespace {

/// The SIMs of operators that want the account kept. The digits of each byte are swapped, as the SIM has them.
constexpr std::string_view kKeepingIssuers[] = {
    "985305F2", "981630",   "981660",       "9842301F", "982430",   "989402",   "980220",   "984365",
    "987609F1", "984401",   "980350000220", "986307",   "981972",   "889941F3", "981964",   "981906F0",
    "981910F0", "981951F0", "981903",       "981950",   "981902",   "981911",   "981988",   "981976",
    "981966",   "981968",   "981948",       "981931",   "981957F5", "981957F0", "981957F1", "981957F2",
    "981957F3", "981957F4", "981957F6",     "985303F1", "989301",   "986206",   "985306F1", "981344",
    "984610",   "985301F1", "982407F2",     "980410",   "985205F4", "981802",
};

class CCmdProfileDeletionWorkaround final : public CCmd {
public:
    const CmdKind& Kind() const override { return kind::kProfileDeletionWorkaround; }
    bool LogsAtResults() const override { return false; }

    void AtResult(CAtCmd& atCmd) override {
        LOG_INFO("Return code from AT: %d", atCmd.m_nAtErrorCode);
        LOG_INFO("AT: %s", AtTraceForm(atCmd.m_command));
        CCmd::AtResult(atCmd);
    }

private:
    CmdProcessResult SetupCmd(CommandContext&) override { return AskForConnection(); }

    CmdProcessResult Finish(CommandContext&) override {
        if (m_deleting)
            return CMD_COMPLETED;
        return m_cardNumber ? OnCardNumber() : OnConnection();
    }

    CmdProcessResult AskForConnection() {
        LOG_INFO("Checking for autoconnect");
        m_connection = &AddAtCmdToList<CAtCmdSendString>("AT*ENAP?\r\n", "*ENAP:");
        return CMD_PENDING;
    }

    CmdProcessResult OnConnection() {
        if (m_connection->m_nAtErrorCode == TRV_AT_ERROR) {
            if (--m_connectionTriesLeft > 0)
                return AskForConnection();
            LOG_INFO("ENAP Failed, retry.");
            return CMD_COMPLETED;
        }
        LOG_INFO("ENAP Return Value: %d", m_connection->m_value);
        if (m_connection->m_value != CONNECTION_DISCONNECTED) {
            LOG_INFO("We are connected, abort workaround.");
            return CMD_COMPLETED;
        }
        LOG_INFO("Not connected, continue with workaround.");
        return AskForCardNumber();
    }

    CmdProcessResult AskForCardNumber() {
        m_cardNumber = &AddAtCmdToList<CAtCmdReadSimMem>(EF_ICCID, 10);
        return CMD_PENDING;
    }

    CmdProcessResult OnCardNumber() {
        if (m_cardNumber->m_nAtErrorCode == TRV_AT_ERROR)
            return --m_simTriesLeft > 0 ? AskForCardNumber() : CMD_COMPLETED;
        const std::string number = m_cardNumber->Answer();
        if (std::ranges::any_of(kKeepingIssuers,
                                [&](std::string_view issuer) { return number.starts_with(issuer); }))
            return CMD_COMPLETED;

        LOG_INFO("Sending command to delete system internet profile");
        m_deleting = true;
        AddAtCmdToList("AT*EIAD=1,1\r\n");
        return CMD_PENDING;
    }

    const CAtCmdSendString* m_connection = nullptr;
    const CAtCmdReadSimMem* m_cardNumber = nullptr;
    bool m_deleting = false;
    int m_connectionTriesLeft = 3;
    int m_simTriesLeft = 3;
};

}  // namespace

void AddProfileDeletionWorkaround(Catalog& catalog) {
    catalog.profileDeletionWorkaround.Use<CCmdProfileDeletionWorkaround>();
}

}  // namespace trv
