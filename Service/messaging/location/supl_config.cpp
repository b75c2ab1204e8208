// The SUPL settings of the module: its SUPL account (internet account 2 on PDP context 2), the server, and
// whether the network may ask for the position.

#include "Service/core/catalog.h"
#include "Service/core/module_state.h"
#include "Service/core/profiles/profile_files.h"
#include "Service/core/settings.h"
#include "Service/link/at_text.h"
#include "Service/messaging/location/location.h"
#include "debuglog/log.h"
#include "protocol/payload.h"

namespace trv {
namespace {

constexpr uint32_t kSuplAccount = 2;
constexpr size_t kMaxMask = 6;

class CCmdSetGpsSuplConfig final : public CCmd {
public:
    explicit CCmdSetGpsSuplConfig(const CommandPacket& request) : CCmd(request) {}
    CCmdSetGpsSuplConfig(ProfileStatus status, const SuplProfile& profile)
        : m_profile(status == NO_PROFILE_SET || status == NO_AUTO_PROFILE_MATCH_FOUND ? SuplProfile{}
                                                                                      : profile) {}
    const CmdKind& Kind() const override { return kind::kSetGpsSuplConfig; }

private:
    bool ParsePayload() {
        PayloadReader in{m_request.payload};
        // The two words and a NUL for each of the five texts: more than the words and four NULs.
        if (!in.LongerThan(2 * sizeof(uint32_t) + 4)) {
            LOG_ERROR("Set GPS SUPL config command has to few arguments");
            return false;
        }
        m_enabled = in.U32() != 0;
        m_allowNi = in.U32();
        const auto text = [&in](size_t limit) { return in.TextOrRest().substr(0, limit); };
        m_profile = {};
        m_profile.szSlpAddress = text(kMaxSlpAddress);
        m_profile.szUserName = text(kMaxProfileText);
        m_profile.szPassword = text(kMaxProfileText);
        m_profile.szApn = text(kMaxProfileText);
        m_profile.szAuthProt = text(kMaxMask);
        uint32_t automatic = 0;
        if (in.Remaining() > 0) {
            in.Align();
            automatic = in.U32();
            const uint32_t ipType = in.U32();
            m_profile.nIpType = in.Ok() ? static_cast<int32_t>(ipType) : 0;
        }
        m_automatic = m_enabled && automatic != 0;
        return true;
    }

    /// What goes into the AT commands unquoted, or into the profile file, must not change their meaning.
    bool IsSafe() const {
        const SuplProfile& p = m_profile;
        return IsAuthProt(p.szAuthProt) && IsSafeAtText(p.szSlpAddress) && IsSafeAtText(p.szUserName) &&
               IsSafeAtText(p.szPassword) && IsSafeAtText(p.szApn) && (IsInternal() || IsStorable(p));
    }

    CmdProcessResult SetupCmd(CommandContext& context) override {
        if (IsInternal()) {
            m_enabled = CGlobalSettings::GetSuplEnabled();
            m_allowNi = CGlobalSettings::GetSuplAllowNI();
        } else if (!ParsePayload()) {
            LOG_ERROR("Failed to populate AT command list");
            return Fail(context, TRV_INVALID_PARAMETER);
        }
        if (m_profile.szAuthProt.empty())
            m_profile.szAuthProt = kDefaultAuthProt;
        // Earlier versions stored masks that a client can no longer give. Such a profile must still reach the
        // module, as one without a mask does; a client's request with such a mask is refused below.
        if (IsInternal() && !IsAuthProt(m_profile.szAuthProt)) {
            LOG_WARNING("Stored SUPL profile %d has an invalid authentication mask \"%s\", using \"%s\"",
                        m_profile.nProfileId, m_profile.szAuthProt, kDefaultAuthProt);
            m_profile.szAuthProt = kDefaultAuthProt;
        }
        if (!IsSafe()) {
            LOG_ERROR("Failed to populate AT command list");
            return Fail(context, TRV_INVALID_PARAMETER);
        }

        if (m_automatic) {
            CGlobalSettings::SetSuplProfileId(0);
            CGlobalSettings::SetSuplEnabled(true);
            CGlobalSettings::SetSuplAllowNI(m_allowNi != 0);
            context.moduleState.SearchFindAndSetSuplSettingsIfPossible();
            return Respond(context, TRV_NO_ERRORS);
        }
        const SuplProfile& p = m_profile;
        if (!m_enabled) {
            AddAtCmdToList("AT*E2GPSSUPL=0\r\n");
            AddAtCmdToList("AT*E2GPSSUPLNI=0\r\n");
            m_accountReset = &AddAtCmdToList(Format("AT*EIAD=%u,1\r\n", kSuplAccount));
            return CMD_PENDING;
        }
        m_accountReset = &AddAtCmdToList(Format("AT*EIAD=%u,1\r\n", kSuplAccount));
        if (p.nIpType == 1)
            AddAtCmdToList(Format("AT+CGDCONT=%u,\"IPV6\",\"%s\"\r\n", kSuplAccount, p.szApn));
        else
            AddAtCmdToList(Format("AT+CGDCONT=%u,\"IP\",\"%s\",\"\",0,0\r\n", kSuplAccount, p.szApn));
        if (!p.szUserName.empty() || !p.szPassword.empty() || p.szAuthProt != kDefaultAuthProt)
            AddAtCmdToList(Format("AT*EIAAUW=%u,1,\"%s\",\"%s\",%s\r\n", kSuplAccount, p.szUserName,
                                  p.szPassword, p.szAuthProt));
        AddAtCmdToList(
            Format("AT*E2GPSSUPL=1,%u,\"%s\",%u\r\n", kSuplAccount, p.szSlpAddress, m_allowNi != 0 ? 1u : 0u));
        AddAtCmdToList(m_allowNi != 0 ? "AT*E2GPSSUPLNI=1\r\n" : "AT*E2GPSSUPLNI=0\r\n");
        return CMD_PENDING;
    }

    CmdProcessResult Finish(CommandContext& context) override {
        // Removing an account that was not there is no failure; any other refusal leaves the settings alone.
        for (size_t i = 0; i < AtCount(); ++i) {
            if (&GetAtCmd(i) != m_accountReset && !IsAtCmdOk(i))
                return Fail(context, GetAtCmd(i).m_nAtErrorCode);
        }
        if (IsInternal())
            return CMD_COMPLETED;
        if (!m_enabled) {
            CGlobalSettings::SetSuplEnabled(false);
            return Respond(context, TRV_NO_ERRORS);
        }
        const int32_t id = CGlobalSettings::GetInstance().SaveCustomSuplProfile(m_profile);
        if (id == 0)
            return Fail(context, TRV_INTERNAL_ERROR);
        m_profile.nProfileId = id;
        CGlobalSettings::SetSuplProfileId(id);
        CGlobalSettings::SetSuplEnabled(true);
        CGlobalSettings::SetSuplAllowNI(m_allowNi == 1);
        context.moduleState.UpdateSuplProfileState(MANUAL_PROFILE_SET, m_profile);
        return Respond(context, TRV_NO_ERRORS);
    }

    bool m_enabled = false;
    uint32_t m_allowNi = 0;
    bool m_automatic = false;
    SuplProfile m_profile;
    const CAtCmd* m_accountReset = nullptr;
};

}  // namespace

void AddSuplConfig(Catalog& catalog) {
    catalog.AddRequests<CCmdSetGpsSuplConfig>({TRV_CMD_SET_GPS_SUPL_CONFIG});
    catalog.setGpsSuplConfig.Use<CCmdSetGpsSuplConfig>();
}

}  // namespace trv
