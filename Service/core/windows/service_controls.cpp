#include "Service/core/windows/service_controls.h"

#include "Service/core/service.h"
#include "debuglog/log.h"
#include "platform/windows/win32.h"

#include <dbt.h>
#include <winsvc.h>

namespace trv {
namespace {

constexpr int kLogComponent = log::kService;
constexpr char kHandler[] = "ServiceCtrlHandler";

constexpr uint32_t kModemInterfaceClass = 0x2C7089AA;

using NamedEvent = std::pair<uint32_t, const char*>;

const char* NameOf(uint32_t eventType, std::span<const NamedEvent> names) {
    for (const auto& [type, name] : names) {
        if (type == eventType)
            return name;
    }
    return nullptr;
}

void OnPowerEvent(Service& service, uint32_t eventType) {
    constexpr NamedEvent kIgnored[] = {
        {PBT_APMQUERYSUSPENDFAILED, "PBT_APMQUERYSUSPENDFAILED"},
        {PBT_APMRESUMECRITICAL, "PBT_APMRESUMECRITICAL"},
        {PBT_APMBATTERYLOW, "PBT_APMBATTERYLOW"},
        {PBT_APMPOWERSTATUSCHANGE, "PBT_APMPOWERSTATUSCHANGE"},
        {PBT_APMOEMEVENT, "PBT_APMOEMEVENT"},
        {PBT_APMRESUMEAUTOMATIC, "PBT_APMRESUMEAUTOMATIC"},
        {0x8013, "PBT_POWERSETTINGCHANGE"},  // Newer than XP's headers.
    };
    if (eventType == PBT_APMSUSPEND)
        service.OnSuspend();
    else if (eventType == PBT_APMRESUMESUSPEND)
        service.OnResume();
    else if (eventType == PBT_APMQUERYSUSPEND)
        LOG_AS(kHandler, log::kInfo, "(SERVICE_CONTROL_POWEREVENT: PBT_APMQUERYSUSPEND) => OK to sleep");
    else if (const char* name = NameOf(eventType, kIgnored))
        LOG_AS(kHandler, log::kTrace, "(SERVICE_CONTROL_POWEREVENT: %s)", name);
    else
        LOG_AS(kHandler, log::kTrace, "SERVICE_CONTROL_POWEREVENT: Unknown event (%d)", eventType);
}

void OnSessionChange(uint32_t eventType) {
    constexpr NamedEvent kChanges[] = {
        {WTS_CONSOLE_CONNECT, "WTS_CONSOLE_CONNECT"},
        {WTS_CONSOLE_DISCONNECT, "WTS_CONSOLE_DISCONNECT"},
        {WTS_REMOTE_CONNECT, "WTS_REMOTE_CONNECT"},
        {WTS_REMOTE_DISCONNECT, "WTS_REMOTE_DISCONNECT"},
        {WTS_SESSION_LOGON, "WTS_SESSION_LOGON"},
        {WTS_SESSION_LOGOFF, "WTS_SESSION_LOGOFF"},
        {WTS_SESSION_LOCK, "WTS_SESSION_LOCK"},
        {WTS_SESSION_UNLOCK, "WTS_SESSION_UNLOCK"},
        {WTS_SESSION_REMOTE_CONTROL, "WTS_SESSION_REMOTE_CONTROL"},
    };
    if (const char* name = NameOf(eventType, kChanges)) {
        LOG_AS(kHandler, eventType == WTS_SESSION_REMOTE_CONTROL ? log::kTrace : log::kInfo,
               "(SERVICE_CONTROL_SESSIONCHANGE: %s)", name);
    }
}

uint32_t OnDeviceEvent(Service& service, uint32_t eventType, const void* eventData) {
    LOG_AS(kHandler, log::kTrace, "SERVICE_CONTROL_DEVICEEVENT: %X", eventType);
    if (eventType == DBT_DEVICEARRIVAL) {
        const auto* device = static_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(eventData);
        if (device && device->dbcc_devicetype == DBT_DEVTYP_DEVICEINTERFACE &&
            device->dbcc_classguid.Data1 == kModemInterfaceClass)
            service.OnModemArrival();
        return NO_ERROR;
    }
    if (eventType == DBT_DEVICEQUERYREMOVE) {
        service.OnQueryRemove();
        return NO_ERROR;
    }
    if (eventType == DBT_DEVICEREMOVECOMPLETE)
        service.OnRemovalComplete();
    return ERROR_CALL_NOT_IMPLEMENTED;
}

}  // namespace

ControlOutcome ServiceCtrlHandler(Service& service, uint32_t control, uint32_t eventType,
                                  const void* eventData) {
    constexpr uint32_t kHint = Service::kDefaultWaitHintMs;
    switch (control) {
    case SERVICE_CONTROL_STOP:
        LOG_INFO("TrelvaneService: Recieved CtrlEvent %d (STOP/SHUTDOWN)", control);
        service.StopTrelvane();
        return {NO_ERROR, kHint, true};
    case SERVICE_CONTROL_INTERROGATE:
        return {NO_ERROR, kHint};
    case SERVICE_CONTROL_SHUTDOWN:
        LOG_INFO("SERVICE_CONTROL_SHUTDOWN (%d, %d)", eventType, reinterpret_cast<uintptr_t>(eventData));
        return {NO_ERROR, service.OnShutdown(), true};
    case SERVICE_CONTROL_DEVICEEVENT:
        return {OnDeviceEvent(service, eventType, eventData), kHint};
    case SERVICE_CONTROL_POWEREVENT:
        OnPowerEvent(service, eventType);
        return {NO_ERROR, kHint};
    case SERVICE_CONTROL_SESSIONCHANGE:
        OnSessionChange(eventType);
        return {ERROR_CALL_NOT_IMPLEMENTED, kHint};
    default:
        LOG_WARNING("TrelvaneService: Recieved unhandled CtrlEvent %d", control);
        return {ERROR_CALL_NOT_IMPLEMENTED, kHint};
    }
}

}  // namespace trv
