// Taking over what a provisioning document has put into the module: its data account becomes the current
// profile, and its SUPL server and account the custom SUPL profile.

#include <algorithm>

#include "Service/commands/commands.h"
#include "Service/core/module_state.h"
#include "Service/core/profiles/profile_files.h"
#include "Service/core/settings.h"
#include "Service/link/at_gps.h"
#include "Service/link/at_manage.h"
#include "debuglog/log.h"
#include "platform/format.h"

namespace trv {
namespace {

using AccountInfo = CAtCmdReadProvisionedAccountInfo;

/// Leaves `destination` as it is when the module gave nothing.
void CopyIfSet(std::string& destination, const std::string& text, size_t maxLength) {
    if (!text.empty())
        destination = text.substr(0, maxLength);
}

/// An internal command, queued when the module reports an installed document. Nothing that the module did not
/// answer in full reaches the settings: a half-read account would replace a working one.
class CCmdNewProvisioningSettings final : public CCmd {
public:
    const CmdKind& Kind() const override { return kind::kNewProvisioningSettings; }

private:
    /// The place of the read among the four, whichever of them are sent.
    std::string AtResultNote(const CAtCmd& atCmd) const override {
        const CAtCmd* const entries[] = {&m_account, m_accountInfo, m_supl, m_suplAccountInfo};
        return Format(", index :%d",
                      static_cast<int>(std::ranges::find(entries, &atCmd) - std::begin(entries)));
    }

    CmdProcessResult Finish(CommandContext& context) override {
        const CAtCmd& last = GetAtCmd(AtCount() - 1);
        if (last.IsOk() && ReadNext(last))
            return CMD_PENDING;
        SendResponse(context);
        return CMD_COMPLETED;
    }

    /// False when all has been read that is to be read.
    bool ReadNext(const CAtCmd& last) {
        if (&last == &m_account) {
            LOG_INFO("Read napId %s for modem", m_account.m_defaultNapId);
            if (!m_account.m_defaultNapId.empty()) {
                m_accountInfo = &AddAtCmdToList<AccountInfo>(m_account.m_defaultNapId);
                return true;
            }
        } else if (&last == m_accountInfo) {
            LOG_INFO("Read Account details name: %s, apn %s ", m_accountInfo->m_name, m_accountInfo->m_apn);
        } else if (&last == m_supl) {
            LOG_INFO("Read fqdn %s and napId %s for supl", m_supl->GetFqdn(), m_supl->GetNapId());
            if (m_supl->GetNapId().empty())
                return false;
            m_suplAccountInfo = &AddAtCmdToList<AccountInfo>(m_supl->GetNapId());
            return true;
        } else {
            LOG_INFO("Read Account details name: %s, apn %s ", m_suplAccountInfo->m_name,
                     m_suplAccountInfo->m_apn);
            return false;
        }
        m_supl = &AddAtCmdToList<CAtCmdGPSSuplReadSettings>();
        return true;
    }

    static bool IsRead(const CAtCmd* atCmd) { return atCmd && atCmd->IsOk(); }

    void SendResponse(CommandContext& context) const {
        ApplySuplSettings(context);
        ApplyAccount(context.moduleState);
    }

    void ApplySuplSettings(CommandContext& context) const {
        if (!IsRead(m_supl))
            return;
        CGlobalSettings& settings = CGlobalSettings::GetInstance();
        const int32_t id = CGlobalSettings::GetSuplProfileId();
        SuplProfile supl = id != 0 ? settings.GetCustomSuplProfile(id).value_or(SuplProfile{}) : SuplProfile{};

        const bool hasAccount = IsRead(m_suplAccountInfo);
        if (hasAccount) {
            supl.szProfileName = m_suplAccountInfo->m_name.substr(0, kMaxProfileName);
            supl.szApn = m_suplAccountInfo->m_apn.substr(0, kMaxProfileText);
            supl.szUserName = m_suplAccountInfo->m_username.substr(0, kMaxProfileText);
            supl.szPassword = m_suplAccountInfo->m_password.substr(0, kMaxProfileText);
            supl.szAuthProt = m_suplAccountInfo->m_authProtocols.substr(0, kMaxAuthProt);
            supl.nIpType = 0;
        }
        const bool hasServer = !m_supl->GetFqdn().empty();
        if (hasServer)
            supl.szSlpAddress = m_supl->GetFqdn().substr(0, kMaxSlpAddress);
        if (!hasAccount && !hasServer)
            return;
        if (!IsStorable(supl)) {
            LOG_ERROR("Provisioned SUPL settings not usable, nothing changed");
            return;
        }

        if (hasServer)
            CGlobalSettings::SetSuplEnabled(true);
        supl.nProfileId = id;
        CGlobalSettings::SetSuplProfileId(settings.SaveCustomSuplProfile(supl));
        context.moduleState.UpdateSuplProfileState(MANUAL_PROFILE_SET_PROVISIONING, supl);
        context.cmdHandler.AddCommandToQueue(
            context.cmdHandler.Make().setGpsSuplConfig(MANUAL_PROFILE_SET_PROVISIONING, supl));
    }

    void ApplyAccount(CModuleState& state) const {
        if (m_account.m_defaultNapId.empty() || !IsRead(m_accountInfo))
            return;
        ConnectionProfile profile;
        CopyIfSet(profile.szProfileName, m_accountInfo->m_name, kMaxProfileName);
        CopyIfSet(profile.szApn, m_accountInfo->m_apn, kMaxProfileText);
        CopyIfSet(profile.szUserName, m_accountInfo->m_username, kMaxProfileText);
        CopyIfSet(profile.szPassword, m_accountInfo->m_password, kMaxProfileText);
        CopyIfSet(profile.szAuthProt, m_accountInfo->m_authProtocols, kMaxAuthProt);

        const auto id = CGlobalSettings::GetInstance().AddProfile(profile);
        if (!id) {
            LOG_ERROR("Provisioned account %s could not be added as a profile", profile.szProfileName);
            return;
        }
        profile.nProfileId = *id;
        CGlobalSettings::Set(setting::ProfileId, *id);
        state.SetProfileStatus(MANUAL_PROFILE_SET_PROVISIONING, &profile);
    }

    const CAtCmdReadProvisionedAccount& m_account = AddAtCmdToList<CAtCmdReadProvisionedAccount>();
    const AccountInfo* m_accountInfo = nullptr;
    const CAtCmdGPSSuplReadSettings* m_supl = nullptr;
    const AccountInfo* m_suplAccountInfo = nullptr;
};

}  // namespace

void AddProvisioningCommands(Catalog& catalog) {
    catalog.newProvisioningSettings.Use<CCmdNewProvisioningSettings>();
}

}  // namespace trv
