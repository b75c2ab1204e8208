// Switching the GPS receiver between its modes, with the assistance data that a mode needs.

#include "Service/commands/commands.h"
#include "Service/core/cmd_handler.h"
#include "Service/core/module_state.h"
#include "Service/core/settings.h"
#include "Service/link/at_generic.h"
#include "Service/link/module_variant.h"
#include "Service/link/transport.h"
#include "Service/messaging/location/location.h"
#include "Service/messaging/location/long_term_orbits.h"
#include "debuglog/log.h"
#include "platform/clock.h"
#include "platform/file_rights.h"
#include "platform/files.h"
#include "platform/process.h"

namespace trv {
namespace {

constexpr int64_t kLtoStartGuardSeconds = 15;
constexpr uint32_t kLtoTimeoutMs = 50000;

/// Seconds since 1970 of the last LTO start, for all commands alike.
int64_t g_lastLtoStart = 0;

/// A proxy as the log may show it: without the user name and password that it may carry.
std::string MaskedProxy(std::string_view proxy) {
    const size_t at = proxy.rfind('@');
    if (at == proxy.npos)
        return std::string{proxy};
    const size_t scheme = proxy.find("://");
    const size_t start = scheme != proxy.npos && scheme < at ? scheme + 3 : 0;
    return std::string{proxy.substr(0, start)} + "***" + std::string{proxy.substr(at)};
}

bool HasFallback(int32_t mode) {
    return mode == GPS_MODE_LTO || mode == GPS_MODE_SUPL || mode == GPS_MODE_PGPS;
}

int32_t FallbackStatusOf(int32_t mode) {
    return mode == GPS_MODE_SUPL ? 1 : mode == GPS_MODE_LTO ? 10 : 100;
}

class CCmdSetGPS final : public CCmd {
public:
    explicit CCmdSetGPS(const CommandPacket& request) : CCmd(request) {}
    explicit CCmdSetGPS(GpsMode mode) : CCmd(TRV_CMD_SET_GPS_MODE), m_mode(mode) {}
    const CmdKind& Kind() const override { return kind::kSetGPS; }

    void AtResult(CAtCmd& atCmd) override {
        CCmd::AtResult(atCmd);
        if (!atCmd.IsOk()) {
            m_failedResult = atCmd.m_nAtErrorCode;
            Abort();
        }
    }

private:
    CmdProcessResult SetupCmd(CommandContext& context) override {
        const ErrorCode result = SetupGpsCmd(context);
        if (result == TRV_NOT_SUPPORTED)
            LOG_ERROR("GPS Mode not supported");
        return result == TRV_NO_ERRORS ? CMD_PENDING : Fail(context, result);
    }

    ErrorCode SetupGpsCmd(CommandContext& context) {
        CModuleState& state = context.moduleState;
        PayloadReader in{m_request.payload};
        if (!IsInternal()) {
            const auto mode = static_cast<int32_t>(in.U32());
            if (!in.Ok()) {
                LOG_ERROR("GPS control command has wrong number of arguments (size %d)",
                          m_request.payload.size());
                return TRV_INVALID_PARAMETER;
            }
            m_mode = mode;
            if (m_mode < GPS_MODE_OFF || m_mode > GPS_MODE_PGPS) {
                LOG_ERROR("Invalid GPS Mode (%d)", m_mode);
                return TRV_INVALID_PARAMETER;
            }
        }
        // A mode that the module lacks changes nothing: the receiver goes on as it was.
        if (m_mode != GPS_MODE_OFF && !state.IsGpsModeSupported(m_mode))
            return TRV_NOT_SUPPORTED;
        // Any change of mode ends the refreshes of an earlier LTO start.
        if (const auto& stop = GetLongTermOrbitServices().stopRefresh)
            stop();
        state.SetAgpsStatus(0);

        bool withInterval = true;
        int32_t interval = state.GetGpsFixInterval();
        if (!IsInternal()) {
            const auto requested = static_cast<int32_t>(in.U32());
            withInterval = in.Ok();
            interval = withInterval ? requested : 1;
            state.SetGpsFixInterval(interval);
        }
        if (!IsInternal() && withInterval && !in.Done()) {
            const std::string proxy = in.TextOrRest();
            LOG_INFO("Proxy: %s", MaskedProxy(proxy));
            CGlobalSettings::Set(setting::Proxy, proxy);
        }
        if (!PresentModule().gpsStatusNamesMode) {
            state.SetBriselGpsStandalone(m_mode == GPS_MODE_STANDALONE);
            state.SetBriselGpsLto(m_mode == GPS_MODE_LTO);
        }
        if (m_mode != GPS_MODE_OFF)
            state.UpdateGPSStatus(m_mode, GPS_STATUS_UNKNOWN, 0, state.GetAgpsStatus(), true);

        m_control = withInterval ? Format("AT*E2GPSCTL=%d,%d\r\n", m_mode, interval)
                                 : Format("AT*E2GPSCTL=%d\r\n", m_mode);
        if (m_mode != GPS_MODE_LTO) {
            AddAtCmdToList("AT*E2GPSSTAT=1\r\n");
            AddAtCmdToList(m_control);
            return TRV_NO_ERRORS;
        }
        if (const char* failure = SetupLto(context)) {
            LOG_ERROR("%s", failure);
            state.UpdateAgpsStatus(9);
            return TRV_INTERNAL_ERROR;
        }
        return TRV_NO_ERRORS;
    }

    /// The failure, or null.
    const char* SetupLto(CommandContext& context) {
        const CModuleState& state = context.moduleState;
        const int64_t now = os::UnixTime();
        if (g_lastLtoStart != 0 && now - g_lastLtoStart < kLtoStartGuardSeconds)
            return "Only possible to start LTO once every 15 seconds";
        g_lastLtoStart = now;
        if (!IsRegistered(state.GetRegistrationState()))
            return "Failed to enable LTO since not registered to network";

        // There is no orbit server by default: without the setting nothing is fetched.
        const std::string url = CGlobalSettings::Read(setting::LtoUrl).value_or("");
        LOG_INFO("LTO url : %s", url);
        const auto& make = GetLongTermOrbitServices().make;
        m_orbits = make ? make() : nullptr;
        if (!m_orbits)
            return "Failed to download LTO file";
        const auto file = LtoFilePath();
        if (!file)
            return "Failed to download LTO file";
        const std::string& path = *file;

        // The downloads hold up the core thread, but they are not the module's fault: they do not count
        // against the time that the module has for its answers.
        const uint32_t downloadStart = os::TickCount();
        const auto stopClock = [&] { m_timeoutMs = kLtoTimeoutMs + (os::TickCount() - downloadStart); };
        if (url.empty() || !m_orbits->GetLtoFile(path, url))
            return "Failed to download LTO file";
        LOG_INFO("Successfully downloaded \"%s\" to %s", url, path);
        int32_t week = 0, timeOfWeek = 0;
        if (!m_orbits->GetGPSTime(week, timeOfWeek))
            return "Failed to read from NIST server";
        if (!m_orbits->ConvLtoData(path))
            return "Failed to convert LTO file to EPH data";

        AddAtCmdToList("AT*E2GPSSTAT=1\r\n");
        AddAtCmdToList(m_control);
        AddAtCmdToList(Format("AT*E2GPSTIME=%d,%d\r\n", timeOfWeek, week));
        // There is no lookup host by default either: without the setting nobody is asked.
        const std::string host = CGlobalSettings::Read(setting::CellIdServer).value_or("");
        LOG_INFO("LTO server : %s", host);
        if (state.GetServiceType() == 0) {
            LOG_ERROR("Failed to get service type %d", state.GetServiceType());
        } else if (const auto location = m_orbits->GetLocation(host, state)) {
            AddAtCmdToList(Format("AT*E2GPSLOC=%s\r\n", *location));
        } else {
            LOG_INFO("No location acquired");
        }
        for (const CLongTermOrbits::Ephemeris& ephemeris : m_orbits->Ephemerides()) {
            AddAtCmdToList<CAtCmdSendPDU>(ephemeris.command, kAtPrompt);
            AddAtCmdToList(ephemeris.data);
        }
        stopClock();
        return nullptr;
    }

    CmdProcessResult Finish(CommandContext& context) override {
        Respond(context, TRV_NO_ERRORS);
        if (m_mode == GPS_MODE_LTO) {
            context.moduleState.SetPositionWanted(true);
            if (const auto& start = GetLongTermOrbitServices().startRefresh)
                start(context.cmdHandler);
        }
        if (PresentModule().gpsPortReadByService)
            FollowWithGpsPort();
        return CMD_COMPLETED;
    }

    /// The older module leaves its NMEA port for the service to read while GPS runs.
    void FollowWithGpsPort() const {
        if (m_mode == GPS_MODE_STANDALONE || m_mode == GPS_MODE_LTO || m_mode == GPS_MODE_SUPL) {
            if (TP_IsGpsPortOpen())
                return;
            int32_t port = 0;
            if (const TransportResult error =
                    TP_GetDevicePortNumber(CGlobalSettings::GetInstance().GetGpsDeviceList(), port)) {
                LOG_ERROR("Failed to get GPS com port (error: %d). No read for the port can be started.",
                          error);
            } else if (const TransportResult failed = TP_StartReadGpsPort(port)) {
                LOG_ERROR("Failed to start reading the GPS com port(error: %d).", failed);
            }
        } else if (TP_IsGpsPortOpen()) {
            if (const TransportResult error = TP_StopReadGpsPort())
                LOG_ERROR("Failed to stop reading the GPS com port(error: %d).", error);
        }
    }

    CmdProcessResult OnAborted(CommandContext& context) override {
        // The module's whole answer, so that a client can tell a CME error from the rest.
        Respond(context, m_failedResult.value_or(TRV_INTERNAL_ERROR));
        CModuleState& state = context.moduleState;
        if (HasFallback(m_mode))
            state.UpdateGPSStatus(GPS_MODE_OFF, GPS_STATUS_OFF, 0, FallbackStatusOf(m_mode), true);
        context.cmdHandler.AddCommandToQueue(context.cmdHandler.Make().getGpsStatus());
        return CMD_FAILED;
    }

    int32_t m_mode = GPS_MODE_OFF;
    std::unique_ptr<CLongTermOrbits> m_orbits;
    std::string m_control;
    std::optional<ErrorCode> m_failedResult;
};

}  // namespace

std::optional<std::string> LtoFilePath() {
    const std::string data = os::CommonAppDataFolder();
    if (data.empty() || !os::CreateFolders(data)) {
        LOG_ERROR("Could not find the common application data folder (%s)", data);
        return std::nullopt;
    }
    // Whoever made the folder, or a link in its place, would choose what the service writes and deletes.
    const std::string folder = os::JoinPath(data, "Trelvane");
    const os::TrustedFolder made = os::MakeTrustedFolder(folder);
    if (!made.usable) {
        if (made.refusal.empty())
            LOG_ERROR("Could not create the folder %s, error = %d", folder, os::LastError());
        else
            LOG_ERROR("The folder %s is not used, since it %s", folder, made.refusal);
        return std::nullopt;
    }
    if (!made.repaired.empty())
        LOG_WARNING("The folder %s %s; it now has the rights of a new one", folder, made.repaired);
    return os::JoinPath(folder, "lto.dat");
}

LongTermOrbitServices& GetLongTermOrbitServices() {
    static LongTermOrbitServices services;
    return services;
}

void AddGpsMode(Catalog& catalog) {
    catalog.AddRequests<CCmdSetGPS>({TRV_CMD_SET_GPS_MODE});
    // A mode change needs to know whether the module can locate on its own, so that is asked first.
    catalog.queuedBeside[TRV_CMD_SET_GPS_MODE] = [&catalog](const CModuleState& state, CCmdHandler& queue) {
        if (state.GetGpsStandaloneSupport() == GPS_SUPPORT_UNKNOWN && !queue.IsInQueue(kind::kGetGpsSupport))
            queue.AddCommandToQueue(catalog.getGpsSupport());
    };
    catalog.setGps.Use<CCmdSetGPS>();
}

}  // namespace trv
