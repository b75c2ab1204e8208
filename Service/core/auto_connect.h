#pragma once

// The rules of the setting `AutoConnect`: what sets it, what clears it, and when the service obeys it. The
// service connects by itself after each registration while it is set.

#include <cstdint>

namespace trv::auto_connect {

/// At each start of the main loop, `AutoConnectStartup` is copied to it when that is 0 or 1.
void ApplyStartupSetting();
/// A client has asked for a connection; the next registration brings it back.
void OnClientConnect();
/// A client has asked to disconnect.
void OnDisconnect();
/// An automatic connection has failed for good, and the module is restarted: without this the restart would
/// end the same way, again and again.
void OnAutomaticConnectFailed();
/// The SIM has been taken out. True when that was written.
bool OnSimRemoved();

/// On resume, `AllowAutoConnectAfterSleep` 0 clears it.
void DecideAfterSleep();
/// When the radio switch is released, `AllowAutoConnectAfterHWRadioOff` 0 clears it, unless the module became
/// available (at `moduleAvailableTime`, seconds since 1970, or 0) less than 5 seconds ago: then the release
/// belongs to the PC's start, not to the user.
void DecideAfterHwRadioOff(int64_t moduleAvailableTime);

/// Whether a registration is to connect. `DisableAutoConnect` forbids that, and clears the setting.
bool IsWantedAfterRegistration();
/// Whether a shutdown may have a connection to take down first.
bool IsSet();

}  // namespace trv::auto_connect
