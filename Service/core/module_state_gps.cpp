// What the GPS receiver does, and the fallback to standalone when the module gives up an assisted mode.

#include "Service/core/module_state.h"
#include "Service/link/module_variant.h"
#include "Service/link/transport.h"
#include "debuglog/log.h"

namespace trv {
namespace {

constexpr uint32_t kGpsEventDelayMs = 1500;
/// Above this the fallback status says that an assisted start failed.
constexpr int32_t kHighestModuleFallback = 7;

bool IsAssistedMode(int32_t mode) {
    return mode == GPS_MODE_LTO || mode == GPS_MODE_SUPL || mode == GPS_MODE_PGPS;
}

}  // namespace

CModuleState::CModuleState(CCmdHandler& cmdHandler, CDataCache& dataCache)
    : m_cmdHandler(cmdHandler), m_dataCache(dataCache), m_gpsEventThread{&CModuleState::GpsEventTimer, this} {}

CModuleState::~CModuleState() {
    m_gpsEventTimerStop = true;
    m_gpsEventCancel.Set();
    m_gpsEventArmed.Set();
    m_gpsEventThread.join();
}

bool CModuleState::IsGpsModeSupported(int32_t mode) const {
    return mode >= GPS_MODE_STANDALONE && mode <= GPS_MODE_PGPS &&
           Read(m_live.gpsSupport)[mode - 1] == GPS_SUPPORTED;
}

int32_t CModuleState::BriselGpsMode() const {
    return IsBriselGpsLto() ? GPS_MODE_LTO : IsBriselGpsStandalone() ? GPS_MODE_STANDALONE : GPS_MODE_OFF;
}

void CModuleState::UpdateGPSStatus(int32_t mode, int32_t status, int32_t trackingStatus, int32_t fallbackStatus,
                                   bool force) {
    ActOnGpsStatus(
        Decide([&] { return DecideGpsStatus(mode, status, trackingStatus, fallbackStatus, force); }));
}

// The lock is held.
std::optional<CModuleState::GpsChange> CModuleState::DecideGpsStatus(int32_t mode, int32_t status,
                                                                     int32_t trackingStatus,
                                                                     int32_t fallbackStatus, bool force) {
    Live& live = m_live;
    const bool differs = mode != live.gpsMode || status != live.gpsStatus ||
                         trackingStatus != live.gpsTrackingStatus ||
                         (live.gpsMode != GPS_MODE_STANDALONE && fallbackStatus != live.gpsFallbackStatus);
    if (!force && !differs)
        return std::nullopt;
    LOG_INFO("GPS status updated (GpsMode %d->%d, GpsStatus %d->%d, GpsTStatus %d->%d, AgpsStatus %d->%d)",
             live.gpsMode, mode, live.gpsStatus, status, live.gpsTrackingStatus, trackingStatus,
             live.gpsFallbackStatus, fallbackStatus);

    GpsChange change;
    const bool suplTurnedOff = live.gpsMode == GPS_MODE_SUPL && mode == GPS_MODE_OFF &&
                               (fallbackStatus > 0 || live.gpsStatus == GPS_STATUS_UNKNOWN);
    if (suplTurnedOff || fallbackStatus > kHighestModuleFallback) {
        // SUPL that ends before it ever reported a status has failed to start.
        const int32_t stored = suplTurnedOff && live.gpsStatus == GPS_STATUS_UNKNOWN ? 1 : fallbackStatus;
        LOG_INFO(
            "Module turned off SUPL\\LTO\\PGPS - perform fallback to standalone (GpsFallbackStatus %d->%d)",
            live.gpsFallbackStatus, stored);
        live.gpsFallbackStatus = stored;
        change.fallBack = IsAssistedMode(live.gpsMode);
    }
    if (mode == GPS_MODE_LTO && status == GPS_STATUS_TRACKING && live.gpsPositionWanted &&
        fallbackStatus == 0 && !PresentModule().gpsPortReadByService) {
        change.readPosition = true;
        live.gpsPositionWanted = false;
    }

    change.changed = mode != live.gpsMode || trackingStatus != live.gpsTrackingStatus;
    const GpsMode before = live.gpsMode;
    live.gpsMode = static_cast<GpsMode>(mode);
    if (PresentModule().gpsPortReadByService && status == GPS_STATUS_TRACKING && status != live.gpsStatus) {
        LOG_INFO(
            "Brisel GPS: Module says locked and tracking wait for fix to be found in NMEA before letting "
            "clients know.");
    } else if (live.gpsStatus == GPS_STATUS_UNKNOWN && status == GPS_STATUS_OFF && mode == before &&
               mode >= GPS_MODE_STANDALONE && mode <= GPS_MODE_SUPL && trackingStatus == 0 &&
               fallbackStatus == 0) {
        LOG_INFO("Ignoring UNKNOWN->OFF status change.");
    } else if (status != live.gpsStatus) {
        live.gpsStatus = static_cast<GpsStatus>(status);
        change.changed = true;
    }
    live.gpsTrackingStatus = trackingStatus;
    change.laterEvent = live.gpsFixInterval == 0 && live.gpsStatus == GPS_STATUS_OFF;
    return change;
}

void CModuleState::ActOnGpsStatus(const std::optional<GpsChange>& change) {
    if (!change)
        return;
    if (change->fallBack)
        Queue(Make().setGps(GPS_MODE_STANDALONE));
    if (change->readPosition)
        Queue(Make().getGpsPosition());
    if (change->laterEvent) {
        SendGPSEventLater();
    } else {
        CancelLaterGPSEvent();
        if (change->changed)
            SendGPSEvent();
    }
}

void CModuleState::UpdateAgpsStatus(int32_t fallbackStatus) {
    // The rest as it stands at this moment: a report that came meanwhile must not be undone.
    ActOnGpsStatus(Decide([&] {
        return DecideGpsStatus(m_live.gpsMode, m_live.gpsStatus, m_live.gpsTrackingStatus, fallbackStatus,
                               false);
    }));
}

void CModuleState::NewGPSFixDetected() {
    const auto [readPosition, changed] = Decide([&] {
        std::pair<bool, bool> change{false, false};
        if (!PresentModule().gpsPortReadByService)
            return change;
        change.second = m_live.gpsStatus != GPS_STATUS_TRACKING;
        m_live.gpsStatus = GPS_STATUS_TRACKING;
        if (m_live.gpsMode == GPS_MODE_LTO && m_live.gpsPositionWanted && m_live.gpsFallbackStatus == 0) {
            change.first = true;
            m_live.gpsPositionWanted = false;
        }
        return change;
    });
    if (readPosition)
        Queue(Make().getGpsPosition());
    if (changed)
        SendGPSEvent();
}

void CModuleState::SendGPSEventLater() {
    const std::lock_guard lock{m_gpsEventMutex};
    if (m_gpsEventPending) {
        SendGPSEvent();
        return;
    }
    m_gpsEventPending = true;
    ++m_gpsEventRequest;
    m_gpsEventCancel.Reset();
    m_gpsEventArmed.Set();
}

// Only this ends the delay: an "off" that follows a delayed one that has been sent is sent at once.
void CModuleState::CancelLaterGPSEvent() {
    const std::lock_guard lock{m_gpsEventMutex};
    m_gpsEventPending = false;
    m_gpsEventCancel.Set();
}

void CModuleState::GpsEventTimer() {
    for (;;) {
        m_gpsEventArmed.Wait();
        if (m_gpsEventTimerStop)
            return;
        uint64_t request = 0;
        {
            const std::lock_guard lock{m_gpsEventMutex};
            request = m_gpsEventRequest;
        }
        const bool cancelled = m_gpsEventCancel.Wait(kGpsEventDelayMs);
        // A cancel that a newer request has already undone still ends this one's wait.
        const std::lock_guard lock{m_gpsEventMutex};
        if (!cancelled && m_gpsEventPending && request == m_gpsEventRequest)
            SendGPSEvent();
    }
}

}  // namespace trv
