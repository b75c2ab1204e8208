#include "Service/core/auto_connect.h"

#include <functional>

#include "Service/core/settings.h"
#include "debuglog/log.h"
#include "platform/clock.h"

namespace trv::auto_connect {
namespace {

/// What switched the connection off: sleep or the radio switch. Its log lines keep the names they have always
/// carried.
struct Occasion {
    const char* function;
    const IntegerSetting& allowed;
    const char* notAllowed;
    const char* after;
};

constexpr Occasion kSleep{"DecideAutoConnectAfterSleep", setting::AllowAutoConnectAfterSleep,
                          "when resume after sleep", "sleep"};
constexpr Occasion kHwRadioOff{"CModuleState::DecideAutoConnectAfterHwRadioOff",
                               setting::AllowAutoConnectAfterHWRadioOff, "after HW radio off", "HW radio off"};
constexpr int64_t kRadioOffGraceSeconds = 5;

/// `AutoConnect` 1 becomes 0 when the occasion's setting is 0, unless `keep` has a reason to leave it.
void ClearUnlessAllowed(const Occasion& occasion, const std::function<bool()>& keep) {
    const auto autoConnect = CGlobalSettings::Read(setting::AutoConnect);
    const auto allowed = CGlobalSettings::Read(occasion.allowed);
    if (!autoConnect || !allowed) {
        LOG_AS(occasion.function, log::kWarning, "Failed to read %s or %s from the registry",
               setting::AutoConnect.name, occasion.allowed.name);
    } else if (autoConnect == 1 && allowed == 0 && !keep()) {
        if (CGlobalSettings::Set(setting::AutoConnect, 0))
            LOG_AS(occasion.function, log::kInfo, "Auto connect is not allowed %s, setting auto connect to 0",
                   occasion.notAllowed);
        else
            LOG_AS(occasion.function, log::kWarning, "Failed to set %s to 0 in the registry",
                   setting::AutoConnect.name);
    }
    LOG_AS(occasion.function, log::kInfo, "Auto connect after %s: %d", occasion.after,
           CGlobalSettings::Get(setting::AutoConnect));
}

}  // namespace

void ApplyStartupSetting() {
    if (const auto atStart = CGlobalSettings::Read(setting::AutoConnectStartup);
        atStart && setting::AutoConnectStartup.InRange(*atStart))
        CGlobalSettings::Set(setting::AutoConnect, *atStart);
}

void OnClientConnect() {
    CGlobalSettings::Set(setting::AutoConnect, 1);
}

void OnDisconnect() {
    CGlobalSettings::Set(setting::AutoConnect, 0);
}

void OnAutomaticConnectFailed() {
    CGlobalSettings::Set(setting::AutoConnect, 0);
}

bool OnSimRemoved() {
    return CGlobalSettings::Set(setting::AutoConnect, 0);
}

void DecideAfterSleep() {
    ClearUnlessAllowed(kSleep, [] { return false; });
}

void DecideAfterHwRadioOff(int64_t moduleAvailableTime) {
    ClearUnlessAllowed(kHwRadioOff, [moduleAvailableTime] {
        const int64_t seconds = os::UnixTime() - moduleAvailableTime;
        if (moduleAvailableTime <= 0 || seconds >= kRadioOffGraceSeconds)
            return false;
        LOG_AS(kHwRadioOff.function, log::kInfo,
               "Don't set auto connect to 0 after HW radio off, since only %d s since module available",
               static_cast<int>(seconds));
        return true;
    });
}

bool IsWantedAfterRegistration() {
    constexpr char kFunction[] = "CModuleState::ConnectAutomatically";
    const auto stored = CGlobalSettings::Read(setting::AutoConnect);
    if (!stored)
        LOG_AS(kFunction, log::kError, "Failed to read AutoConnect Setting");
    int32_t autoConnect = stored.value_or(setting::AutoConnect.fallback);
    if (autoConnect && CGlobalSettings::Get(setting::DisableAutoConnect)) {
        LOG_AS(kFunction, log::kInfo,
               "Autoconnect disabled - don't autoconnect even thought we were connected");
        autoConnect = 0;
        CGlobalSettings::Set(setting::AutoConnect, 0);
    }
    LOG_AS(kFunction, log::kInfo, "AUTOCONNECT = %d", autoConnect);
    return autoConnect != 0;
}

bool IsSet() {
    return CGlobalSettings::Get(setting::AutoConnect) != 0;
}

}  // namespace trv::auto_connect
