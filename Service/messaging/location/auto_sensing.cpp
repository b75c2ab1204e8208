// GPS auto-sensing: the receiver runs while an application has the GPS port open, and only then.

#include <atomic>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "Service/core/core.h"
#include "Service/core/settings.h"
#include "Service/link/module_variant.h"
#include "Service/link/transport.h"
#include "Service/messaging/location/location.h"
#include "debuglog/log.h"
#include "platform/registry.h"

namespace trv {
namespace {

constexpr int kSetupAttempts = 10;
constexpr uint32_t kSetupRetryMs = 10000;

/// As stored: a client that asks is told them so.
struct AutoSensingSettings {
    uint32_t enable = 0;
    uint32_t mode = 0;
    uint32_t fixInterval = 0;

    // The watcher reads them at each change of the service's key, and their absence is no news.
    static AutoSensingSettings Read() {
        const auto read = [](const IntegerSetting& setting) {
            return static_cast<uint32_t>(CGlobalSettings::ReadQuietly(setting).value_or(setting.fallback));
        };
        return {read(setting::GPSAutoSensingEnable), read(setting::GPSAutoSensingMode),
                read(setting::GPSAutoSensingFixInterval)};
    }
    /// The interval that a start uses.
    int32_t UsedFixInterval() const {
        const int32_t interval = setting::GPSAutoSensingFixInterval.Limited(static_cast<int32_t>(fixInterval));
        return mode == GPS_MODE_SUPL && interval < 2 ? 2 : interval;
    }
};

/// Watches the GPS port's count of open handles, and the service's settings.
class CGpsAutoSensing final : public Monitor {
public:
    explicit CGpsAutoSensing(CCore& core)
        : m_core(core), m_state(core.GetModuleState()), m_queue(core.GetCmdHandler()) {}
    ~CGpsAutoSensing() override { stopAutoSensing(); }

    /// Starts the thread unless it runs; false when it cannot be started.
    bool startAutoSensing() {
        const std::lock_guard oneAtATime{m_startStop};
        if (m_thread.joinable() && !m_ended)
            return true;
        if (m_thread.joinable())
            m_thread.join();
        LOG_INFO("Start autosensing");
        m_stop.Reset();
        m_ended = false;
        try {
            m_thread = std::thread{&CGpsAutoSensing::AutoSenseThread, this};
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }

    bool stopAutoSensing() {
        const std::lock_guard oneAtATime{m_startStop};
        LOG_INFO("Stop autosensing");
        m_stop.Set();
        if (m_thread.joinable())
            m_thread.join();
        return true;
    }

private:
    Startup StartsAt() const override { return Startup::BeforeWakeConfig; }
    void OnModuleReady(bool) override {
        if (!PresentModule().gpsAutoSensing)
            LOG_INFO("GPS autosensing not supported");
        else if (!startAutoSensing())
            LOG_WARNING("Failed to start Autosensing.");
    }
    void OnModuleAbsent() override { stopAutoSensing(); }
    void OnCoreStop() override { stopAutoSensing(); }

    void AutoSenseThread() {
        if (Run())
            LOG_INFO("Autosense thread ending operation. Farewell evil world!!");
        m_ended = true;
    }

    /// True when it ends as it should: on a stop, or with the setup attempts used up.
    bool Run() {
        os::Event serviceChanged{os::Event::ManualReset}, deviceChanged{os::Event::ManualReset};
        std::unique_ptr<os::RegistryWatch> serviceWatch, deviceWatch;
        std::optional<os::RegistryPath> device;
        std::string deviceKey;
        for (int remaining = kSetupAttempts - 1;; --remaining) {
            if (const auto key = TP_GetDeviceRegKey(CGlobalSettings::GetInstance().GetGpsDeviceList()); !key) {
                LOG_ERROR("Failed to get device registry.");
            } else {
                deviceKey = *key;
                device = os::RegistryPath{deviceKey, os::RegistryView::Native};
                deviceWatch = std::make_unique<os::RegistryWatch>(*device, deviceChanged);
                serviceWatch = std::make_unique<os::RegistryWatch>(os::kProductKey, serviceChanged);
                // Armed before the values are read, so that no change in between is missed.
                if (const auto status = deviceWatch->Arm(); !status)
                    LOG_ERROR("Failed to open device registry. Error %d", status.error);
                else if (const auto opened = serviceWatch->Arm(); !opened)
                    LOG_ERROR("Failed to open Trelvane registry. Error %d", opened.error);
                else
                    break;
            }
            if (remaining == 0)
                return true;
            LOG_WARNING("Registry setup not done (retries remaining %d)", remaining);
            if (m_stop.Wait(kSetupRetryMs)) {
                LOG_INFO("Autosense thread stopped. This is the end!");
                return true;
            }
        }
        LOG_INFO("Autosensing registry setup successful");

        uint32_t lastOpenHandles = 0;
        for (;;) {
            UpdateAutoSensingStatus(*device, lastOpenHandles);
            const auto woken = os::WaitAny({&serviceChanged, &deviceChanged, &m_stop});
            if (woken == 2u) {
                LOG_INFO("Autosense thread stopped. This is the end!");
                return true;
            }
            LOG_INFO("Registry updated");
            serviceChanged.Reset();
            deviceChanged.Reset();
            if (const auto status = serviceWatch->Arm(); !status) {
                LOG_ERROR("Failed to register for Trelvane registry change. Error %d", status.error);
                return false;
            }
            if (const auto status = deviceWatch->Arm(); !status) {
                LOG_ERROR("Failed to register for device registry change. Error %d", status.error);
                return false;
            }
        }
    }

    void UpdateAutoSensingStatus(const os::RegistryPath& device, uint32_t& lastOpenHandles) {
        const AutoSensingSettings settings = AutoSensingSettings::Read();
        const bool enabled = settings.enable == 1;
        uint32_t openHandles = 0;
        if (const auto status = os::ReadRegistry(device, setting::OpenHandles.name, openHandles); !status) {
            LOG_WARNING("Failed to read %s from registry. Error %d", setting::OpenHandles.name, status.error);
            openHandles = 0;
        }
        LOG_INFO("Open handles %d, GPS mode %d, Auto Sensing %s", openHandles, settings.mode,
                 enabled ? "Enabled" : "Disabled");
        if (TP_IsGpsPortOpen() && openHandles > 0) {
            --openHandles;
            LOG_INFO("Trelvane has GPS port open, decrease Open handles to %d", openHandles);
        }

        const GpsStatus status = m_state.GetGpsStatus();
        if (openHandles > lastOpenHandles && enabled) {
            if (status == GPS_STATUS_OFF && !m_queue.IsInQueue(kind::kSetGPS)) {
                m_state.SetGpsFixInterval(settings.UsedFixInterval());
                m_queue.AddCommandToQueue(m_queue.Make().getGpsSupport());
                m_queue.AddCommandToQueue(m_queue.Make().setGps(static_cast<GpsMode>(settings.mode)));
            }
        } else if (openHandles == 0 && enabled &&
                   (status == GPS_STATUS_SEARCHING || status == GPS_STATUS_TRACKING) &&
                   !m_core.IsInQueueOrCurrent(kind::kSetGPS)) {
            // The receiver is seen off only once the module reports it, so until a change of mode has run, a
            // further look at the same closed port, or at another value that changed meanwhile, would stop it
            // once more.
            m_state.SetGpsFixInterval(settings.UsedFixInterval());
            m_queue.AddCommandToQueue(m_queue.Make().setGps(GPS_MODE_OFF));
        }
        lastOpenHandles = openHandles;
    }

    CCore& m_core;
    CModuleState& m_state;
    CCmdHandler& m_queue;
    std::mutex m_startStop;
    std::thread m_thread;
    std::atomic<bool> m_ended{false};
    os::Event m_stop{os::Event::ManualReset};
};

class CCmdGPSAutoSensing final : public CCmd {
public:
    CCmdGPSAutoSensing(const CommandPacket& request, std::shared_ptr<CGpsAutoSensing> monitor)
        : CCmd(request), m_monitor(std::move(monitor)) {}
    const CmdKind& Kind() const override { return kind::kGPSAutoSensing; }
    bool LogsAtResults() const override { return false; }

    /// A setting keeps its whole payload, which its step reads; the query takes none.
    static void ReadPayload(PayloadReader& in, uint32_t cmdId) {
        if (cmdId == TRV_CMD_SET_GPS_AUTOSENSING)
            in.Rest();
    }

private:
    CmdProcessResult SetupCmd(CommandContext& context) override {
        if ((CmdId() == TRV_CMD_SET_GPS_AUTOSENSING || CmdId() == TRV_CMD_GET_GPS_AUTOSENSING) &&
            !PresentModule().gpsAutoSensing) {
            LOG_ERROR("GPS autosensing not supported");
            return Respond(context, TRV_NOT_SUPPORTED);
        }
        if (CmdId() == TRV_CMD_GET_GPS_AUTOSENSING) {
            const AutoSensingSettings stored = AutoSensingSettings::Read();
            return Respond(context, TRV_NO_ERRORS, Words(stored.enable, stored.mode, stored.fixInterval));
        }
        if (CmdId() != TRV_CMD_SET_GPS_AUTOSENSING)
            return Fail(context, TRV_INVALID_PARAMETER);
        return Set(context);
    }

    CmdProcessResult Set(CommandContext& context) {
        PayloadReader in{m_request.payload};
        const uint32_t enable = in.U32();
        if (!in.Ok())
            return Fail(context, TRV_INVALID_PARAMETER);
        if (enable == 0) {
            LOG_INFO("GPS AutoSensing disabled");
            m_monitor->stopAutoSensing();
            CGlobalSettings::Set(setting::GPSAutoSensingEnable, 0);
            return Respond(context, TRV_NO_ERRORS);
        }
        if (enable != 1)
            return Fail(context, TRV_INVALID_PARAMETER);

        // Nothing is stored for a request that cannot be followed.
        const auto mode = static_cast<int32_t>(in.U32());
        if (!in.Ok())
            return Fail(context, TRV_INVALID_PARAMETER);
        if (!context.moduleState.IsGpsModeSupported(mode)) {
            LOG_ERROR("Wrong GPS mode %d", mode);
            return Fail(context, TRV_INVALID_PARAMETER);
        }
        if (!m_monitor->startAutoSensing()) {
            LOG_ERROR("Failed to start Autosensing.");
            return Fail(context, TRV_INTERNAL_ERROR);
        }
        LOG_INFO("Enabling GPS AutoSensing in mode %d", mode);
        if (const auto interval = static_cast<int32_t>(in.U32()); in.Done())
            CGlobalSettings::Set(setting::GPSAutoSensingFixInterval, interval);
        CGlobalSettings::Set(setting::GPSAutoSensingMode, mode);
        CGlobalSettings::Set(setting::GPSAutoSensingEnable, 1);
        return Respond(context, TRV_NO_ERRORS);
    }

    std::shared_ptr<CGpsAutoSensing> m_monitor;
};

}  // namespace

void AddGpsAutoSensing(CCore& core) {
    const auto monitor = std::make_shared<CGpsAutoSensing>(core);
    Catalog& catalog = core.GetCatalog();
    catalog.monitors.push_back(monitor);
    catalog.AddRequestsReading<CCmdGPSAutoSensing>({TRV_CMD_SET_GPS_AUTOSENSING, TRV_CMD_GET_GPS_AUTOSENSING},
                                                   monitor);
}

}  // namespace trv
