#include "Drivers/darnhelper/power_agent.h"

#include "Drivers/darnhelper/modem_driver.h"
#include "debuglog/log.h"
#include "platform/process.h"

namespace trv {

void StartLogging() {
    if (!LoadDebugLog())
        os::WriteToDebugger("Failed to setup Debug outputs. No debug printouts will be available\n");
}

bool HandleHostEvent(HostEvent event) {
    switch (event) {
    case HostEvent::Suspend:
        LOG_AS("WndProc", log::kInfo, "WndProc: PBT_APMSUSPEND received; tell the wwan driver!");
        PreventDisconnectDuringSleep(HostPowerState::Suspended);
        break;
    case HostEvent::Close:
        LOG_AS(
            "WndProc", log::kInfo,
            "WndProc: WM_DESTROY received; asume the system is being powered down. Tell the wwan driver and exit Darnhelper!");
        PreventDisconnectDuringSleep(HostPowerState::PoweredDown);
        return false;
    case HostEvent::OtherPowerEvent:
    case HostEvent::SessionEndCancelled:
        break;
    }
    return true;
}

}  // namespace trv
