// The events that tell clients of the module's state.

#include "Service/core/module_state.h"
#include "Service/core/settings.h"
#include "debuglog/log.h"
#include "platform/text.h"

namespace trv {
namespace {

template <size_t Count>
const char* Describe(int32_t value, const char* const (&texts)[Count], const char* other) {
    return static_cast<uint32_t>(value) < Count ? texts[value] : other;
}

void WriteProfile(PayloadWriter& out, const ConnectionProfile& profile, const std::string& apn) {
    out.I32(profile.nProfileId).U32(!profile.szPassword.empty());
    out.Text16(Widen(profile.szProfileName))
        .Text16(Widen(profile.szUserName))
        .Text16(Widen(profile.szPassword));
    out.Text16(Widen(profile.szDns1)).Text16(Widen(profile.szDns2));
    out.Text(apn).Text(profile.szAuthProt).Text16(Widen(profile.szStaticIp)).Align();
}

}  // namespace

bool CModuleState::Send(const CommandPacket& packet) const {
    const PacketSink callback = Read(m_clientCallback);
    if (!callback) {
        LOG_WARNING("Not ready to send event");
        return false;
    }
    callback(packet);
    return true;
}

bool CModuleState::SendToClients(const CommandPacket& packet) const {
    return Send(packet);
}

void CModuleState::SendModuleStateEvent(uint32_t clientId, ModulePresentState state) const {
    LOG_INFO(">> Broadcast: TRV_EVENT_MODULE_STATE = %d", state);
    Send(CommandPacket::Event(TRV_EVENT_MODULE_STATE, Words(ReportedState(state)), clientId));
}

void CModuleState::SendCfunEvent(uint32_t clientId) const {
    const RadioState state = GetRadioState();
    LOG_INFO(">> Broadcast: TRV_EVENT_CFUN_UPDATE (%d)", state);
    Send(CommandPacket::Event(TRV_EVENT_CFUN_UPDATE, Words(state), clientId));
}

void CModuleState::SendSimLockStateEvent(uint32_t clientId) const {
    const SimLockState state = Read(m_live.simLockState);
    LOG_INFO(">> Broadcast: TRV_EVENT_SIMLOCK (%d)", state);
    Send(CommandPacket::Event(TRV_EVENT_SIMLOCK, Words(state), clientId));
}

void CModuleState::SendNetRegistrationEvent(uint32_t clientId) const {
    const Live live = Read(m_live);
    const std::string name = live.network.name.value_or("");
    const std::string number = live.network.number.value_or("");
    LOG_INFO(">> Broadcast: TRV_EVENT_NET_REGISTRATION: Reg=%d, Srv=%d, Op=%s, OpNum=%s", live.registration,
             live.serviceType, name, number);
    PayloadWriter out;
    out.I32(live.registration).I32(live.serviceType).Text(name).Text(number).Align();
    Send(CommandPacket::Event(TRV_EVENT_NET_REGISTRATION, out.Take(), clientId));
}

void CModuleState::SendConnectionEvent(uint32_t clientId) const {
    const Live live = Read(m_live);
    LOG_INFO(">> Broadcast: TRV_EVENT_CONNECTION: State=%d, error=%d, IP=%s", live.connectionState,
             live.lastConnectionResult, live.ipAddress);
    PayloadWriter out;
    out.I32(live.connectionState).Text(live.ipAddress).Align();
    CommandPacket event = CommandPacket::Event(TRV_EVENT_CONNECTION, out.Take(), clientId);
    event.ErrorCode = live.lastConnectionResult;
    Send(event);
}

void CModuleState::SendGPSEvent(uint32_t clientId) const {
    constexpr const char* kModes[] = {"GPS is disabled", "GPS in standalone mode", "GPS in LTO mode",
                                      "GPS in SUPL mode", "GPS in PGPS mode"};
    constexpr const char* kStatuses[] = {"GPS is off", "GPS is searching", "GPS is locked and tracking"};
    const Live live = Read(m_live);
    LOG_INFO("%s", Describe(live.gpsMode, kModes, "GPS mode unkown"));
    LOG_INFO("%s", Describe(live.gpsStatus, kStatuses, "GPS status unknown"));
    LOG_INFO(">> Broadcast: TRV_EVENT_GPS_STATUS (mode %d, status %d, tstatus %d, fbstatus %d)", live.gpsMode,
             live.gpsStatus, live.gpsTrackingStatus, live.gpsFallbackStatus);
    Send(CommandPacket::Event(
        TRV_EVENT_GPS_STATUS,
        Words(live.gpsStatus, live.gpsTrackingStatus, live.gpsMode, live.gpsFallbackStatus), clientId));
}

void CModuleState::SendProfileEvent(uint32_t clientId) const {
    std::unique_lock lock{m_mutex};
    const ProfileStatus status = m_profileStatus;
    const bool single =
        status == AUTO_PROFILE_SET || status == MANUAL_PROFILE_SET || status == MANUAL_PROFILE_SET_PROVISIONING;
    std::vector<ConnectionProfile> profiles;
    if (single)
        profiles.push_back(m_currentProfile);
    else if (status == MULTIPLE_AUTO_PROFILE_MATCHES_FOUND)
        profiles = m_profileMatches;
    lock.unlock();

    LOG_INFO("Sending profile status event (status %d, nProf %d)", status, profiles.size());
    PayloadWriter out;
    out.I32(status).U32(static_cast<uint32_t>(profiles.size()));
    for (const ConnectionProfile& profile : profiles) {
        LOG_INFO("Sending profile status event - profile info (id %d, name %s)", profile.nProfileId,
                 profile.szProfileName);
        WriteProfile(out, profile, single ? CGlobalSettings::GetPreferredApn(profile) : profile.szApn);
    }
    LOG_INFO(">> Broadcast: TRV_EVENT_PROFILE_STATUS = %d", status);
    Send(CommandPacket::Event(TRV_EVENT_PROFILE_STATUS, out.Take(), clientId));
}

void CModuleState::SendRssiEvent(int32_t level) const {
    LOG_INFO(">> Broadcast: TRV_EVENT_RSSI (%d)", level);
    Send(CommandPacket::Event(TRV_EVENT_RSSI, Words(level)));
}

void CModuleState::SendWDisableEvent(uint32_t clientId) const {
    const WDisableState state = Read(m_wDisableState);
    LOG_INFO(">> Broadcast: TRV_EVENT_W_DISABLE (%d)", state);
    Send(CommandPacket::Event(TRV_EVENT_W_DISABLE, Words(state), clientId));
}

void CModuleState::SendMessageRelayEvent(int32_t value) const {
    LOG_INFO(">> Broadcast: TRV_EVENT_MSG_RELAY_NEW_MSG_RECEIVED (%d)", value);
    Send(CommandPacket::Event(TRV_EVENT_MSG_RELAY_NEW_MSG_RECEIVED, Words(value)));
}

void CModuleState::SendAllowManualSelectionModeEvent(bool allowed) const {
    LOG_INFO(">> Broadcast: TRV_EVENT_ALLOW_MANUAL_SELECTION_MODE (%d)", allowed);
    Send(CommandPacket::Event(TRV_EVENT_ALLOW_MANUAL_SELECTION_MODE, Words(allowed)));
}

void CModuleState::SendSuplProfileEvent(uint32_t clientId) const {
    std::unique_lock lock{m_mutex};
    const ProfileStatus status = m_suplProfileStatus;
    const SuplProfile profile = m_suplProfile;
    lock.unlock();

    PayloadWriter out;
    out.I32(status).U32(CGlobalSettings::GetSuplEnabled()).U32(CGlobalSettings::GetSuplAllowNI());
    out.Text(profile.szSlpAddress).Text(profile.szUserName).Text(profile.szPassword);
    out.Text(profile.szApn).Text(profile.szAuthProt).Align();
    out.U32(status != MANUAL_PROFILE_SET && status != MANUAL_PROFILE_SET_PROVISIONING).I32(profile.nIpType);
    LOG_INFO(">> Broadcast: TRV_EVENT_SUPL_SETTINGS_UPDATE");
    Send(CommandPacket::Event(TRV_EVENT_SUPL_SETTINGS_UPDATE, out.Take(), clientId));
}

void CModuleState::SendSimHotSwapStateEvent(bool inserted) const {
    LOG_INFO(">> Broadcast: TRV_EVENT_SIM_HOTSWAP_STATE (%d)", inserted);
    Send(CommandPacket::Event(TRV_EVENT_SIM_HOTSWAP_STATE, Words(inserted)));
}

void CModuleState::SendPSRegistrationStateEvent(uint32_t clientId) const {
    const RegistrationState state = GetPsRegistrationState();
    LOG_INFO(">> Broadcast: TRV_EVENT_PS_REGISTRATION_STATE: Reg=%d", state);
    Send(CommandPacket::Event(TRV_EVENT_PS_REGISTRATION_STATE, Words(state), clientId));
}

void CModuleState::SendCSRegistrationStateEvent(uint32_t clientId) const {
    const RegistrationState state = GetCsRegistrationState();
    LOG_INFO(">> Broadcast: TRV_EVENT_CS_REGISTRATION_STATE: Reg=%d", state);
    Send(CommandPacket::Event(TRV_EVENT_CS_REGISTRATION_STATE, Words(state), clientId));
}

void CModuleState::SendCurrentCellInformation(uint32_t clientId) const {
    CommandPacket event = CommandPacket::Event(TRV_EVENT_CURRENT_CELL_INFO, {}, clientId);
    if (const auto cell = GetCellInformation()) {
        LOG_INFO(
            ">> Broadcast: TRV_EVENT_CURRENT_CELL_INFO: Service Type: %d, Cell id: %s, Mcc: %s, Mnc: %s, Lac: %s",
            cell->serviceType, cell->id, cell->mcc, cell->mnc, cell->lac);
        event.payload = cell->Payload();
    } else {
        LOG_INFO(">> Broadcast: TRV_EVENT_CURRENT_CELL_INFO: TRV_NO_VALID_DATA");
        event.ErrorCode = TRV_NO_VALID_DATA;
    }
    Send(event);
}

void CModuleState::SendGPSDownloadEvent(uint32_t clientId) const {
    LOG_INFO(">> Broadcast: TRV_EVENT_GPS_ASSISTANCE_DATA_EVENT");
    Send(CommandPacket::Event(TRV_EVENT_GPS_ASSISTANCE_DATA_EVENT, {}, clientId));
}

}  // namespace trv
