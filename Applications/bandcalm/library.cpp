#include "Applications/bandcalm/library.h"

#include "Applications/bandcalm/bandcalm.h"
#include "Applications/bandcalm/channel_state.h"
#include "Applications/bandcalm/client_events.h"
#include "debuglog/log.h"
#include "platform/process.h"
#include "platform/thread.h"

namespace trv {
namespace {

constexpr uint32_t kCommApiVersion = 11;
constexpr int kFirstBuildWithMobileBroadband = 6519;
constexpr char kAttachLogName[] = "DllMain";

bool isWin7() {
    const auto version = os::GetWindowsVersion();
    if (!version) {
        LOG_ERROR("Could not retrieve information about the current operating system");
        return false;
    }
    LOG_INFO("Windows %d.%d build %d, service pack %d.%d, platform Id %d", version->major, version->minor,
             version->build, version->servicePackMajor, version->servicePackMinor, version->platformId);
    if (version->major != 6 || version->minor != 1 || version->build < kFirstBuildWithMobileBroadband)
        return false;
    LOG_INFO("OS version Win7");
    return true;
}

struct Library {
    const ClientApi client = ClientApi::Load();
    const std::unique_ptr<Win7MbnInterface> win7 = isWin7() ? Win7MbnInterface::Create() : nullptr;
    const std::unique_ptr<os::NamedEvent> changed = os::NamedEvent::Open(kPnmChannelEventName);
    ChannelState state{client, win7.get(), changed.get()};
    ClientEvents events{state};

    void StartThreads() {
        if (win7 &&
            !os::StartDetachedThread([this] { win7->InitMbnInterface([this] { state.getModuleState(); }); }))
            LOG_AS(kAttachLogName, log::kError, "Error creating initWin7 thread");
        if (!changed)
            LOG_AS(kAttachLogName, log::kError, "Error creating event");
        if (!os::StartDetachedThread([this] { FollowClientEvents(); }))
            LOG_AS(kAttachLogName, log::kError, "Error creating thread");
    }

    void FollowClientEvents() {
        if (trelvane::IMbnEventManager* manager = client.EventManager()) {
            events.Subscribe(*manager, /*withConnectionEvents=*/!win7);
            state.getModuleState();
        }
    }
};

/// Null only when memory ran out at attach.
constinit Library* g_library = nullptr;

}  // namespace

void AttachLibrary() {
    os::PinThisLibrary();
    try {
        LoadDebugLog();
        LOG_AS(kAttachLogName, log::kInfo, "%s: Version: %s BuildDate: %s", "KRX4418207_1_Bandcalm", "7.0.0.0",
               __DATE__);
        g_library = new Library;
        g_library->StartThreads();
    } catch (const std::exception& error) {
        LOG_AS(kAttachLogName, log::kError, "Failed to start: %s", error.what());
    }
}

}  // namespace trv

int32_t PNMGetCommApiVersion(uint32_t* version) {
    LOG_TRACE("Entering PNMGetCommApiVersion()");
    if (!version)
        return -1;
    *version = trv::kCommApiVersion;
    return 0;
}

int32_t PNMGetRequestedChannel(PnmRequestedChannel* channel) {
    LOG_TRACE("Entering PNMGetRequestedChannel()");
    if (!channel)
        return -1;
    const trv::Channel now = trv::g_library ? trv::g_library->state.Get() : trv::Channel{};
    *channel = {};
    if (now.connected != 0)
        *channel = {.centerFrequency = now.band.centerFrequency,
                    .bandwidth = now.band.bandwidth,
                    .connected = now.connected};
    return 0;
}
