#include "Service/core/entry.h"

#include <cstdio>
#include <cstdlib>

#include "Service/core/host.h"
#include "Service/core/service.h"
#include "Service/link/crash_dump.h"
#include "debuglog/log.h"
#include "platform/process.h"
#include "platform/text.h"

namespace trv {
namespace {

constexpr int kLogComponent = log::kService;
constexpr char kMain[] = "wmain";

using AddFeatures = void (*)(CCore&);

Service* g_heldUpService = nullptr;

void PrintVersion() {
    LOG_INFO("%s: Version: %s BuildDate: %s", "KRX_Trelvane_XPVISTA", TRV_VERSION, TRV_BUILD_DATE);
    if (const auto windows = os::GetWindowsVersion()) {
        LOG_INFO("Windows %d.%d build %d, service pack %d.%d, platform Id %d", windows->major, windows->minor,
                 windows->build, windows->servicePackMajor, windows->servicePackMinor, windows->platformId);
    }
}

void PrintCoreMode() {
    LOG_INFO("Running as fullcore");
}

void PrintBanner(const char* title) {
    constexpr char kRule[] = "===============================================";
    for (const char* line : {kRule, title, kRule})
        LOG_AS(kMain, log::kInfo, "%s", line);
    PrintVersion();
    PrintCoreMode();
}

void StopThread(Service& service, os::Event& ended) {
    LOG_INFO("Trelvane_con: StopThread running");
    while (const std::optional<char> key = ReadConsoleKey(ended)) {
        if (key == 'q') {
            std::printf("Stopping Core...\r\n");
            LOG_INFO("Trelvane_con: StopThread stopped");
            service.StopTrelvane();
            return;
        }
        std::printf(".");
    }
}

bool RunInConsole(Service& service) {
    os::Event ended{os::Event::ManualReset};
    std::thread stopThread{StopThread, std::ref(service), std::ref(ended)};
    int error = 0;
    // After a crash the core's threads still run, so nothing that they use may be destroyed.
    if (!Guarded([&] { error = service.StartTrelvane(); }))
        std::_Exit(-1);
    if (error != 0) {
        LOG_AS(kMain, log::kError, "StartCon::Trelvane stopped caused by error: %d\n", error);
        std::printf("Trelvane could not start: %s\n", error == -1
                                                          ? "it is running already, or lacks the rights to"
                                                          : "it cannot listen for clients");
    }
    ended.Set();
    stopThread.join();
    os::Sleep(100);
    return error == 0;
}

int Run(bool asService, AddFeatures addFeatures) {
    if (!asService) {
        std::printf("\nRunning Trelvane in console mode. No System Events available\n");
        std::printf("Press 'q' to quit.\n\n");
    }
    if (!LoadDebugLog() && !asService)
        std::printf("Failed to setup Debug outputs. No debug printouts will be available\n");
    PrintBanner(asService ? "   Starting Trelvane as Service" : "   Starting Trelvane in console mode");

    auto service = std::make_unique<Service>();
    addFeatures(service->Core());
    const bool ran = asService ? RunAsService(*service) : RunInConsole(*service);
    // A request that still runs uses the service: it ends with the process, never before it.
    if (service->Ended())
        service.reset();
    else
        g_heldUpService = service.release();
    UnloadDebugLog();
    return ran ? 0 : 1;
}

int Dispatch(const std::vector<std::string>& arguments, AddFeatures addFeatures) {
    const auto is = [&arguments](std::string_view option, size_t values) {
        if (arguments.size() != 2 + values)
            return false;
        const std::string_view given = arguments[1];
        return EqualsNoCase(given.substr(given.starts_with('/') || given.starts_with('-') ? 1 : 0), option);
    };

    if (is("help", 0) || (arguments.size() == 2 && arguments[1].starts_with('?'))) {
        std::printf("Usage: %s [install <path> | delete | help]\n", arguments[0].c_str());
        return 0;
    }
    if (is("delete", 0)) {
        std::printf("delete service\n");
        return RemoveCoreService();
    }
    if (is("install", 1)) {
        std::printf("install service\n");
        return InstallCoreService(arguments[2]);
    }
    return Run(is("servicemode", 0), addFeatures);
}

}  // namespace

int wmain(const std::vector<std::string>& arguments, AddFeatures addFeatures) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    int exitCode = -1;
    Guarded([&] { exitCode = Dispatch(arguments, addFeatures); });
    return exitCode;
}

}  // namespace trv
