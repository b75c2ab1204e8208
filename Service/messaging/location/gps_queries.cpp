// What the GPS receiver is doing, where it is, which modes it has, and its SUPL settings.

#include <bit>

#include "Service/commands/commands.h"
#include "Service/core/cmd_handler.h"
#include "Service/core/module_state.h"
#include "Service/core/settings.h"
#include "Service/link/at_gps.h"
#include "Service/link/at_text.h"
#include "Service/link/module_variant.h"
#include "Service/link/transport.h"
#include "Service/messaging/location/location.h"
#include "Service/messaging/location/long_term_orbits.h"
#include "debuglog/log.h"

namespace trv {
namespace {

Bytes PositionPayload(const GpsPosition& position) {
    return PayloadWriter{}
        .U64(std::bit_cast<uint64_t>(position.latitude))
        .U8(static_cast<uint8_t>(position.latitudeHemisphere))
        .U64(std::bit_cast<uint64_t>(position.longitude))
        .U8(static_cast<uint8_t>(position.longitudeHemisphere))
        .I32(position.altitude)
        .I32(position.horizontalAccuracy)
        .I32(position.verticalAccuracy)
        .Take();
}

/// Gives a fix to the cell database, which the long-term-orbit side knows.
void SaveLocation(const CModuleState& state, const GpsPosition& position) {
    const auto& make = GetLongTermOrbitServices().make;
    const auto orbits = make ? make() : nullptr;
    if (orbits && orbits->SaveLocation(state, position))
        LOG_INFO("CellID database updated successfully.");
    else
        LOG_ERROR("Failed to update CellID database");
}

class CCmdGetGPSStatus final : public CCmd {
public:
    using CCmd::CCmd;
    const CmdKind& Kind() const override { return kind::kGetGPSStatus; }
    bool LogsAtResults() const override { return false; }

private:
    CmdProcessResult SetupCmd(CommandContext& context) override {
        const CModuleState& state = context.moduleState;
        m_status = &AddAtCmdToList<CAtCmdGPSStatus>(
            PresentModule().gpsStatusNamesMode ? std::nullopt : std::optional{state.BriselGpsMode()});
        m_control = &AddAtCmdToList<CAtCmdGPSControl>();
        return CMD_PENDING;
    }

    CmdProcessResult Finish(CommandContext& context) override {
        CModuleState& state = context.moduleState;
        const bool controlOk = m_control->IsOk(), statusOk = m_status->IsOk();
        const int32_t mode = controlOk ? m_control->m_control1 : -1;
        const int32_t interval = controlOk ? m_control->m_control2 : 1;
        const int32_t status = statusOk ? m_status->m_status2 : -1;
        const int32_t trackingStatus = statusOk ? m_status->m_status3 : -1;
        const int32_t fallbackStatus = state.GetAgpsStatus();
        const ErrorCode result = !controlOk ? m_control->m_nAtErrorCode : m_status->m_nAtErrorCode;

        Respond(context, result, Words(mode, interval, status, trackingStatus, fallbackStatus));
        if (result == TRV_NO_ERRORS)
            state.UpdateGPSStatus(mode, status, trackingStatus, fallbackStatus, false);
        // A mode that could not be read is neither of the two: the module's next report must not name one.
        if (!PresentModule().gpsStatusNamesMode) {
            state.SetBriselGpsStandalone(mode == GPS_MODE_STANDALONE);
            state.SetBriselGpsLto(mode == GPS_MODE_LTO);
        }
        return CMD_COMPLETED;
    }

    CmdProcessResult OnAborted(CommandContext& context) override { return Fail(context, TRV_INTERNAL_ERROR); }

    CAtCmdGPSStatus* m_status = nullptr;
    CAtCmdGPSControl* m_control = nullptr;
};

class CCmdGetGPSPosition final : public CCmd {
public:
    explicit CCmdGetGPSPosition(const CommandPacket& request) : CCmd(request) {}
    CCmdGetGPSPosition() : CCmd(TRV_CMD_GET_GPS_POSITION) {}
    const CmdKind& Kind() const override { return kind::kGetGPSPosition; }
    bool LogsAtResults() const override { return false; }

private:
    CmdProcessResult SetupCmd(CommandContext& context) override {
        if (PresentModule().gpsPortReadByService)
            return SendK7720rResponse(context);
        m_position = &AddAtCmdToList<CAtCmdGPSPosition>();
        return CMD_PENDING;
    }

    /// The older module's fix comes from its NMEA port, which the service reads itself.
    CmdProcessResult SendK7720rResponse(CommandContext& context) {
        const NmeaFix fix = TP_GetGpsPosition();
        const GpsPosition position{fix.latitude,  fix.latitudeHemisphere,
                                   fix.longitude, fix.longitudeHemisphere,
                                   fix.altitude,  fix.pdop10,
                                   fix.hdop10};
        if (IsInternal()) {
            if (fix.valid)
                SaveLocation(context.moduleState, position);
            return CMD_COMPLETED;
        }
        return fix.valid ? Respond(context, TRV_NO_ERRORS, PositionPayload(position))
                         : Respond(context, TRV_NO_VALID_DATA);
    }

    CmdProcessResult Finish(CommandContext& context) override {
        const CModuleState& state = context.moduleState;
        const bool locked = state.GetGpsStatus() == GPS_STATUS_TRACKING;
        const CAtCmdGPSPosition& answer = *m_position;
        const GpsPosition position{answer.m_latitude,      answer.m_latitudeHemi, answer.m_longitude,
                                   answer.m_longitudeHemi, answer.m_altitude,     answer.m_horizontalUncert,
                                   answer.m_verticalUncert};
        const bool valid = answer.IsOk() && answer.m_valid != 0 && locked;
        if (IsInternal()) {
            if (valid && IsRegistered(state.GetRegistrationState()))
                SaveLocation(state, position);
            return CMD_COMPLETED;
        }
        if (!answer.IsOk())
            return Respond(context, locked ? TRV_AT_ERROR : TRV_NO_VALID_DATA);
        return valid ? Respond(context, TRV_NO_ERRORS, PositionPayload(position))
                     : Respond(context, TRV_NO_VALID_DATA);
    }

    CmdProcessResult OnAborted(CommandContext& context) override { return Fail(context, TRV_INTERNAL_ERROR); }

    CAtCmdGPSPosition* m_position = nullptr;
};

/// From the text after "*E2GPSEPH:", such as " (1),(1,2)": LTO is there when the second group has a 2.
bool GetLtoSupported(std::string_view text) {
    constexpr char kCaller[] = "CCmdGetGpsSupport::GetLtoSupported";
    if (!AtMatchPrefix(text, " (") || !AtParseInt(text) || !AtMatchPrefix(text, "),(")) {
        LOG_AS(kCaller, log::kError, "Parse error on %s", "*E2GPSEPH:");
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        const auto value = AtParseInt(text);
        if (!value) {
            LOG_AS(kCaller, log::kError, "Parse error on %s", "*E2GPSEPH:");
            return false;
        }
        if (*value == 2)
            return true;
        if (!text.starts_with(','))
            break;
    }
    return false;
}

class CCmdGetGpsSupport final : public CCmd {
public:
    using CCmd::CCmd;
    const CmdKind& Kind() const override { return kind::kGetGpsSupport; }
    bool LogsAtResults() const override { return false; }

    void AtResult(CAtCmd& atCmd) override {
        const ErrorCode result = atCmd.m_nAtErrorCode;
        if (IsModuleError(result) && ModuleErrorNumber(result) == ModuleErrorNumber(kCmeRefused))
            m_refused = true;
        CCmd::AtResult(atCmd);
    }

private:
    enum Mode { STANDALONE, LTO, SUPL, PGPS };
    using Flags = std::array<bool, 4>;

    CmdProcessResult SetupCmd(CommandContext& context) override {
        const CModuleState& state = context.moduleState;
        if (state.GetGpsStandaloneSupport() != GPS_SUPPORT_UNKNOWN) {
            const Flags flags{
                state.GetGpsStandaloneSupport() == GPS_SUPPORTED, state.GetGpsLtoSupport() == GPS_SUPPORTED,
                state.GetGpsSuplSupport() == GPS_SUPPORTED, state.GetGpsPgpsSupport() == GPS_SUPPORTED};
            if (Named(flags).empty())
                LOG_INFO("No GPS support (cached)");
            else
                LOG_INFO("GPS modes supported (cached): %s", Named(flags));
            return Respond(context, TRV_NO_ERRORS, Payload(flags, PresentModule()));
        }
        m_modes = &AddAtCmdToList<CAtCmdGSPSupport>();
        m_ephemeris = &AddAtCmdToList<CAtCmdString>("AT*E2GPSEPH=?\r\n", "*E2GPSEPH:");
        m_supl = &AddAtCmdToList<CAtCmdString>("AT*E2GPSSUPL=?\r\n", "*E2GPSSUPL:");
        return CMD_PENDING;
    }

    CmdProcessResult Finish(CommandContext& context) override {
        CModuleState& state = context.moduleState;
        Flags flags{m_modes->IsSupported(GPS_MODE_STANDALONE),
                    m_ephemeris->IsOk() && GetLtoSupported(m_ephemeris->Answer()), m_supl->IsOk(),
                    m_modes->IsSupported(GPS_MODE_PGPS)};

        const uint32_t disabled = static_cast<uint32_t>(CGlobalSettings::Get(setting::GPSSupport));
        constexpr const char* kDisabled[] = {"GPS disabled in registry", "LTO disabled in registry",
                                             "SUPL disabled in registry", "PGPS disabled in registry"};
        for (size_t mode = 0; mode < flags.size(); ++mode) {
            if (flags[mode] && (disabled >> mode & 1)) {
                LOG_INFO("%s", kDisabled[mode]);
                flags[mode] = false;
            }
        }
        if (const PcMaker maker = state.GetPcMaker();
            flags[LTO] && (maker == PC_MAKER_MARWICK || maker == PC_MAKER_STELLAN)) {
            LOG_INFO("LTO disabled by the BIOS of this PC (maker %d)", maker);
            flags[LTO] = false;
        }
        if (flags[LTO] && flags[PGPS]) {
            LOG_INFO("Removing LTO support, we have PGPS");
            flags[LTO] = false;
        }
        if (Named(flags).empty())
            LOG_INFO("No GPS support");
        else
            LOG_INFO("GPS modes supported: %s", Named(flags));

        Respond(context, m_refused ? TRV_INTERNAL_ERROR : TRV_NO_ERRORS, Payload(flags, PresentModule()));
        if (!m_refused) {
            const auto value = [&](Mode mode) { return flags[mode] ? GPS_SUPPORTED : GPS_NOT_SUPPORTED; };
            state.SetGpsStandaloneSupport(value(STANDALONE));
            state.SetGpsLtoSupport(value(LTO));
            state.SetGpsSuplSupport(value(SUPL));
            state.SetGpsPgpsSupport(value(PGPS));
        }
        return CMD_COMPLETED;
    }

    static std::string Named(const Flags& flags) {
        constexpr const char* kNames[] = {"\"Standalone\"", "\"LTO\"", "\"SUPL\"", "\"PGPS\""};
        std::string names;
        for (size_t mode = 0; mode < flags.size(); ++mode)
            names += flags[mode] ? kNames[mode] : "";
        return names;
    }

    static Bytes Payload(const Flags& flags, const ModuleVariant& module) {
        if (!module.gpsSingleShot)
            LOG_INFO("GPS single shot not supported");
        return Words(flags[STANDALONE], flags[LTO], flags[SUPL], module.gpsSingleShot, flags[PGPS]);
    }

    CAtCmdGSPSupport* m_modes = nullptr;
    CAtCmdString* m_ephemeris = nullptr;
    CAtCmdString* m_supl = nullptr;
    bool m_refused = false;
};

class CCmdGetGpsSuplConfig final : public CCmd {
public:
    using CCmd::CCmd;
    const CmdKind& Kind() const override { return kind::kGetGpsSuplConfig; }
    bool LogsAtResults() const override { return false; }

    /// Nothing: a payload is refused.
    static bool ReadPayload(PayloadReader& in, uint32_t /*cmdId*/) { return in.Done(); }

private:
    CmdProcessResult SetupCmd(CommandContext& context) override {
        if (PayloadReader in{m_request.payload}; !ReadPayload(in, CmdId())) {
            LOG_ERROR("Get GPS SUPL config command has arguments");
            return Respond(context, TRV_INVALID_PARAMETER);
        }
        const CModuleState& state = context.moduleState;
        const ProfileStatus status = state.GetSuplProfileStatus();
        std::optional<SuplProfile> profile;
        if (status == NO_PROFILE_SET || status == NO_AUTO_PROFILE_MATCH_FOUND ||
            status == MULTIPLE_AUTO_PROFILE_MATCHES_FOUND)
            LOG_INFO("SUPL enabled, but no profile (status %d)", status);
        else if (status == AUTO_PROFILE_SET || status == MANUAL_PROFILE_SET ||
                 status == MANUAL_PROFILE_SET_PROVISIONING)
            profile = state.GetSuplProfile();

        const SuplProfile shown = profile.value_or(SuplProfile{});
        const bool automatic = status != MANUAL_PROFILE_SET && status != MANUAL_PROFILE_SET_PROVISIONING;
        return Respond(context, TRV_NO_ERRORS,
                       PayloadWriter{}
                           .U32(CGlobalSettings::GetSuplEnabled())
                           .U32(CGlobalSettings::GetSuplAllowNI())
                           .Text(shown.szSlpAddress)
                           .Text(shown.szUserName)
                           .Text(shown.szPassword)
                           .Text(shown.szApn)
                           .Text(shown.szAuthProt)
                           .Align()
                           .U32(automatic)
                           .U32(profile ? shown.nIpType : 0)
                           .Take());
    }
};

}  // namespace

void AddGpsQueries(Catalog& catalog) {
    catalog.AddRequestsWithoutPayload<CCmdGetGPSStatus>({TRV_CMD_GET_GPS_STATUS});
    catalog.AddRequestsWithoutPayload<CCmdGetGPSPosition>({TRV_CMD_GET_GPS_POSITION});
    catalog.AddRequestsWithoutPayload<CCmdGetGpsSupport>({TRV_CMD_GET_GPS_SUPPORT});
    catalog.AddRequestsReading<CCmdGetGpsSuplConfig>({TRV_CMD_GET_GPS_SUPL_CONFIG});
    catalog.getGpsStatus.Use<CCmdGetGPSStatus>();
    catalog.getGpsPosition.Use<CCmdGetGPSPosition>();
    catalog.getGpsSupport.Use<CCmdGetGpsSupport>();
}

}  // namespace trv
