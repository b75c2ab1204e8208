#include "Service/core/internet.h"

#include <cstdio>
#include <mutex>
#include <thread>

#include "Service/core/module_state.h"
#include "Service/core/settings.h"
#include "debuglog/log.h"
#include "platform/http/connectivity.h"
#include "platform/http/http.h"

namespace trv::internet {
namespace {

constexpr int kRetries = 20;
constexpr uint32_t kPollMs = 10000;

/// Only one monitor owns the events at a time.
struct MonitorThread {
    std::mutex mutex;
    std::thread thread;
    std::unique_ptr<os::Event> stop;
};

MonitorThread& TheMonitor() {
    static MonitorThread monitor;
    return monitor;
}

void MonitorIPChangeThread(CModuleState& moduleState, os::Event& stop) {
    static constexpr char kName[] = "internet::MonitorIPChangeThread";
    os::Event changed;
    os::AddressWatch watch{changed};
    LOG_AS(kName, log::kInfo, "Internet connection monitor thread started.");
    if (os::IsConnectedToInternet())
        moduleState.setInternetAvailable(true);

    int retries = kRetries;
    uint32_t waitMs = kPollMs;
    // A request stays outstanding until the change that it reports: a time-out needs no new one.
    bool armed = false;
    for (;;) {
        if (!armed) {
            if (const int error = watch.Arm()) {
                LOG_AS(kName, log::kError, "NotifyAddrChange error: %d", error);
                return;
            }
            armed = true;
        }
        const auto woken = os::WaitAny({&stop, &changed}, waitMs);
        if (woken == 0u) {
            LOG_AS(kName, log::kInfo, "Internet connection monitor thread ended.");
            return;
        }
        if (woken == 1u) {
            LOG_AS(kName, log::kInfo, "IP Address table changed");
            retries = kRetries;
            armed = false;
        }
        const bool connected = os::IsConnectedToInternet();
        LOG_AS(kName, log::kInfo, "Internet connection %savailable, retries %d", connected ? "" : "not ",
               retries);
        if (connected != moduleState.IsInternetAvailable()) {
            moduleState.setInternetAvailable(connected);
            waitMs = os::kForever;
        } else if (retries > 0) {
            --retries;
            waitMs = kPollMs;
        } else {
            retries = kRetries;
            waitMs = os::kForever;
        }
    }
}

void EndThread(MonitorThread& monitor) {
    if (monitor.stop)
        monitor.stop->Set();
    if (monitor.thread.joinable())
        monitor.thread.join();
    monitor.stop.reset();
}

class ConnectionMonitor final : public Monitor {
public:
    explicit ConnectionMonitor(CModuleState& moduleState) : m_moduleState(moduleState) {}

    void OnModuleReady(bool) override { StartConnectionDetection(m_moduleState); }
    void OnModuleAbsent() override { StopConnectionDetection(m_moduleState); }
    void OnCoreStop() override { StopConnectionDetection(m_moduleState); }

private:
    CModuleState& m_moduleState;
};

}  // namespace

bool StartConnectionDetection(CModuleState& moduleState) {
    MonitorThread& monitor = TheMonitor();
    const std::lock_guard lock{monitor.mutex};
    EndThread(monitor);
    try {
        monitor.stop = std::make_unique<os::Event>(os::Event::AutoReset);
        monitor.thread = std::thread{MonitorIPChangeThread, std::ref(moduleState), std::ref(*monitor.stop)};
    } catch (const std::exception&) {
        LOG_AS("internet::StartConnectionDetection", log::kError,
               "Faild to create internet connection monitor thread.");
        monitor.stop.reset();
        return false;
    }
    return true;
}

bool StopConnectionDetection(CModuleState& moduleState) {
    LOG_AS("internet::StopConnectionDetection", log::kInfo, "Stopping internet connection monitor thread.");
    MonitorThread& monitor = TheMonitor();
    {
        const std::lock_guard lock{monitor.mutex};
        EndThread(monitor);
    }
    moduleState.setInternetAvailable(false);
    return true;
}

std::optional<std::string> GetProxyFromSettings() {
    auto proxy = CGlobalSettings::ReadWide(setting::ManualProxy);
    if (!proxy)
        proxy = CGlobalSettings::ReadWide(setting::Proxy);
    if (!proxy || proxy->empty())
        return std::nullopt;
    if (proxy->back() == u'/')
        proxy->pop_back();
    return ToUtf8(*proxy);
}

bool IsGoodDownload(const char* caller, const os::HttpResult& result) {
    switch (result.failure) {
    case os::HttpFailure::None:
        break;
    case os::HttpFailure::Session:
        std::fputs((result.errorText + "\n").c_str(), stdout);
        return false;
    case os::HttpFailure::Headers:
        LOG_AS(caller, log::kError, "HttpQueryInfo error = %s\n", result.errorText);
        return false;
    case os::HttpFailure::Read:
    case os::HttpFailure::TooLarge:
        LOG_AS(caller, log::kError, "InternetReadFile error = %s\n", result.errorText);
        return false;
    default:
        LOG_AS(caller, log::kError, "InternetOpenUrl error = %d\n", result.error);
        return false;
    }
    if (result.status != 200) {
        LOG_AS(caller, log::kError, "Request failed, status code %d", result.status);
        return false;
    }
    return true;
}

bool GetFile(const std::string& url, std::string& data, os::Event* cancel) {
    os::Event never{os::Event::ManualReset};
    const os::HttpRequest request{url, "Gps", GetProxyFromSettings().value_or(""), kMaxFileBytes};
    os::HttpResult result = os::HttpDownload(request, os::HttpCache::Reload, cancel ? *cancel : never);
    if (!IsGoodDownload("internet::GetFile", result))
        return false;
    data = std::move(result.body);
    return true;
}

std::shared_ptr<Monitor> MakeConnectionMonitor(CModuleState& moduleState) {
    return std::make_shared<ConnectionMonitor>(moduleState);
}

}  // namespace trv::internet
