// Starts the GPS receiver in standalone mode, waits until it has a fix, prints the position and switches the
// receiver off again. It needs only the public headers and the client library.
//
//     get-fix [SECONDS]
//
// SECONDS is the fix interval, 1 to 60. The exit code is 0 only when every step has worked.

#ifdef _WIN32
#include <windows.h>
#endif

#include <trelvane/api.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

using namespace trelvane;
using namespace std::chrono_literals;

namespace {

// The limit holds for each wait on its own: with two mode changes and one fix, a run can wait up
// to three minutes.
constexpr auto kPatience = 60s;

bool Check(const char* what, MbnResult result) {
    if (result == MBN_OK)
        return true;
    std::printf("  %s failed: 0x%08X\n", what, static_cast<unsigned>(result));
    return false;
}

const char* ModeName(uint32_t mode) {
    // The mode number is the index, so the order of the names matters; a number past the end gives
    // "unknown".
    constexpr const char* kNames[] = {"off", "standalone", "LTO", "SUPL", "predictive"};
    return mode < std::size(kNames) ? kNames[mode] : "unknown";
}

// Carries results from the library's callbacks to the main thread. The fields below the mutex are
// written under it, and each change wakes WaitFor, which tests its condition under the same lock.
struct GpsEvents final : IMbnGpsEvents {
    MbnResult OnSetModeComplete(IMbnGps*, uint32_t, MbnResult result) override {
        const std::lock_guard lock{mutex};
        modeResult = result;
        modeSet = true;
        changed.notify_all();
        return MBN_OK;
    }
    MbnResult OnGpsStateChange(IMbnGps* gps) override {
        GpsStatusInfo now{};
        // The status is fetched before the lock is taken, so the main thread is not held up while
        // the library answers. If the fetch fails, the last good status stays.
        const bool read = gps->GetGpsStatus(&now) == MBN_OK;
        gps->Release();
        const std::lock_guard lock{mutex};
        if (read)
            status = now;
        changed.notify_all();
        return MBN_OK;
    }

    /// False when it did not come in time.
    template <class Condition>
    bool WaitFor(Condition condition) {
        std::unique_lock lock{mutex};
        // The condition is tested before the first sleep, so an event that came before the wait is
        // not missed.
        return changed.wait_for(lock, kPatience, condition);
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool modeSet = false;
    MbnResult modeResult = MBN_OK;
    GpsStatusInfo status{};
};

bool SetMode(IMbnGps& gps, GpsEvents& events, uint32_t mode, uint32_t interval) {
    std::printf("Setting the receiver to %s\n", ModeName(mode));
    {
        const std::lock_guard lock{events.mutex};
        // Cleared before the request goes out. The flag is still true from the first mode change
        // when the second one starts, and the wait would otherwise end at once with the old
        // result.
        events.modeSet = false;
    }
    uint32_t requestId = 0;
    MbnResult result = gps.SetMode(mode, interval, &requestId);
    // An accepted request is only the start; the outcome is what the callback reports, or
    // E_MBN_TIMEOUT if it stays silent.
    if (result == MBN_OK)
        result = events.WaitFor([&] { return events.modeSet; }) ? events.modeResult : E_MBN_TIMEOUT;
    return Check("SetMode", result);
}

bool GetFix(IMbnGps& gps, GpsEvents& events) {
    std::printf("Waiting for a fix\n");
    // The status is kept between waits, so a fix that was reported while SetMode was still waiting
    // counts at once.
    if (!events.WaitFor([&] { return events.status.status == MBN_GPS_TRACKING; })) {
        std::printf("  No fix came.\n");
        return false;
    }
    GpsPositionInfo position{};
    if (!Check("GetPosition", gps.GetPosition(&position)))
        return false;
    std::printf("  Latitude %.6f %c, longitude %.6f %c, altitude %d m, accuracy %d m and %d m\n",
                position.latitude, position.northSouth, position.longitude, position.eastWest,
                position.altitude, position.horizontalAccuracy, position.verticalAccuracy);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is no number becomes 0 and is refused by the range check below, while "5x" is read
    // as 5.
    const long interval = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1;
    if (interval < 1 || interval > 60) {
        std::printf("The fix interval is 1 to 60 seconds.\n");
        return 2;
    }

    IMbnEventManager* eventManager = IMbnEventManagerGetInstance();
    static GpsEvents events;
    // Subscribed before the first SetMode, because its completion arrives through this object.
    eventManager->Subscribe(MBN_EVENT_TYPE_GPS_EVENTS, &events);
    IMbnGps* gps = IMbnGpsGetNew();

    GpsSupportedTypes types{};
    // The chain stops at the first step that fails. The comma expression prints its message and
    // then yields false, which lets it stand as a step.
    const bool ok = gps->IsValid() && Check("GetSupportedGpsTypes", gps->GetSupportedGpsTypes(&types)) &&
                    (types.standalone || (std::printf("  The receiver has no standalone mode.\n"), false)) &&
                    SetMode(*gps, events, MBN_GPS_MODE_STANDALONE, static_cast<uint32_t>(interval)) &&
                    GetFix(*gps, events) && SetMode(*gps, events, MBN_GPS_MODE_OFF, 1);
    gps->Release();

    // Unsubscribe waits for callbacks that are still running, so the events object is free afterwards.
    eventManager->Unsubscribe(MBN_EVENT_TYPE_GPS_EVENTS);
    std::printf(ok ? "The receiver found where it is.\n" : "A step failed.\n");
    return ok ? 0 : 1;
}
