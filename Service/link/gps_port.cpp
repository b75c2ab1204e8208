// Reading the module's GPS port, for the older module, whose GPS tells the service of its fixes nowhere else.

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

#include "Service/link/module_variant.h"
#include "Service/link/transport.h"
#include "debuglog/log.h"
#include "platform/format.h"
#include "platform/process.h"
#include "platform/serial_port.h"

namespace trv {
namespace {

constexpr int kLogComponent = log::kTransport;

constexpr size_t kReadSize = 65536;
constexpr uint32_t kReadIntervalMs = 80;

using Status = os::SerialPort::Status;

struct GpsPort {
    std::unique_ptr<os::SerialPort> port;
    std::thread reader;
    std::atomic<bool> stop{false};
    NmeaReader nmea;
};

std::mutex g_openAndClose;  ///< Start and stop, one at a time.
std::unique_ptr<GpsPort> g_gps;
std::mutex g_fixMutex;
NmeaFix g_fix;

void GpsPortReadThread(GpsPort& gps) {
    LOG_INFO("GPS port read thread starting");
    std::vector<uint8_t> buffer(kReadSize);
    while (!gps.stop) {
        const auto [status, count, error, waitResult] = gps.port->Read(buffer);
        if (status == Status::Cancelled)
            break;
        if (status != Status::Ok) {
            LOG_INFO("When trying to read from the GPS port, this error: %d was received", error);
            break;
        }
        if (count == 0 || gps.stop)
            continue;
        NmeaFix fix = TP_GetGpsPosition();
        if (gps.nmea.UpdatePositionValues(AsText(ByteView{buffer}.first(count)), fix)) {
            {
                const std::lock_guard lock{g_fixMutex};
                g_fix = fix;
            }
            // Only a fix that reaches the core is announced: while the management port is closed none does.
            TP_Notify(TP_GPS_FIX, 0, [] {
                LOG_AS("UpdatePositionValues", log::kInfo,
                       " New GPS fix found in NMEA signaling to upper layers.");
            });
        } else {
            // The dilutions are stored without an event.
            const std::lock_guard lock{g_fixMutex};
            g_fix.pdop10 = fix.pdop10;
            g_fix.hdop10 = fix.hdop10;
        }
    }
    {
        const std::lock_guard lock{g_fixMutex};
        g_fix.valid = false;
    }
    LOG_INFO("Read GPS port thread ending");
}

}  // namespace

TransportResult TP_StartReadGpsPort(int32_t portNumber) {
    constexpr char kCaller[] = "TP_StartReadGpsPort";
    const std::lock_guard oneAtATime{g_openAndClose};
    if (g_gps)
        return TP_ALREADY_OPEN;
    LOG_AS(kCaller, log::kInfo, "Starts reading from GPS COM port %d", portNumber);
    {
        const std::lock_guard lock{g_fixMutex};
        g_fix.valid = false;
    }

    auto gps = std::make_unique<GpsPort>();
    TransportResult result = TP_OK;
    gps->port = os::SerialPort::Open(Format("COM%d", portNumber),
                                     {.writable = false, .readEventName = "TRV.OverlappedGpsReadEvent"});
    if (!gps->port) {
        LOG_AS(kCaller, log::kError, "Could not open Gps port (%d)", os::LastError());
        result = TP_OPEN_FAILED;
    } else {
        if (const uint32_t interval = PresentModule().gpsPortReadIntervalMs)
            gps->port->SetReadInterval(interval, true);
        else
            gps->port->SetReadInterval(kReadIntervalMs);
        try {
            gps->reader = std::thread{GpsPortReadThread, std::ref(*gps)};
            g_gps = std::move(gps);
        } catch (const std::system_error& error) {
            LOG_AS(kCaller, log::kError, "Failed to create GPS port read thread, lasterror = %d",
                   error.code().value());
            result = TP_SYSTEM_ERROR;
        }
    }
    LOG_AS(kCaller, log::kInfo, "Open GPS port done, error code = %d", result);
    return result;
}

TransportResult TP_StopReadGpsPort() {
    constexpr char kCaller[] = "TP_StopReadGpsPort";
    const std::lock_guard oneAtATime{g_openAndClose};
    if (!g_gps) {
        LOG_AS(kCaller, log::kWarning, "Failed to close GPS port: TP_DEVICE_NOT_OPEN");
        return TP_DEVICE_NOT_OPEN;
    }
    LOG_AS(kCaller, log::kInfo, "Stops reading from GPS COM port");
    g_gps->stop = true;
    g_gps->port->Cancel();
    if (g_gps->reader.joinable())
        g_gps->reader.join();
    g_gps.reset();
    {
        const std::lock_guard lock{g_fixMutex};
        g_fix = {};
    }
    LOG_AS(kCaller, log::kInfo, "Close of GPS port OK");
    return TP_OK;
}

bool TP_IsGpsPortOpen() {
    const std::lock_guard oneAtATime{g_openAndClose};
    return g_gps != nullptr;
}

NmeaFix TP_GetGpsPosition() {
    const std::lock_guard lock{g_fixMutex};
    return g_fix;
}

}  // namespace trv
