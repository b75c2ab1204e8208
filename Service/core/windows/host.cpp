#include "Service/core/host.h"

#include "Service/core/service.h"
#include "Service/core/windows/service_controls.h"
#include "debuglog/log.h"
#include "platform/windows/handles.h"

#include <dbt.h>

namespace trv {
namespace {

constexpr int kLogComponent = log::kService;

// The service manager calls plain functions, so what they share is global.
Service* g_service = nullptr;
std::atomic<bool> g_started{false};
SERVICE_STATUS_HANDLE g_statusHandle = nullptr;
std::mutex g_statusMutex;
DWORD g_state = 0;
DWORD g_checkPoint = 1;

/// A state of 0 repeats the last one.
void ReportSvcStatus(DWORD state, DWORD exitCode, DWORD waitHintMs) {
    const std::lock_guard lock{g_statusMutex};
    // The loop may end before the control that stopped it has returned.
    if (g_state == SERVICE_STOPPED)
        return;
    g_state = state ? state : g_state;

    SERVICE_STATUS status{SERVICE_WIN32_OWN_PROCESS, g_state};
    if (g_state != SERVICE_START_PENDING) {
        status.dwControlsAccepted = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN | SERVICE_ACCEPT_POWEREVENT |
                                    SERVICE_ACCEPT_SESSIONCHANGE;
    }
    status.dwWin32ExitCode = exitCode;
    status.dwCheckPoint = g_state == SERVICE_RUNNING || g_state == SERVICE_STOPPED ? 0 : g_checkPoint++;
    status.dwWaitHint = waitHintMs;
    if (!SetServiceStatus(g_statusHandle, &status))
        LOG_ERROR("Failed to SetServiceStatus, error=%d", GetLastError());
}

DWORD WINAPI OnControl(DWORD control, DWORD eventType, void* eventData, void*) {
    const ControlOutcome outcome = ServiceCtrlHandler(*g_service, control, eventType, eventData);
    ReportSvcStatus(outcome.stopping ? SERVICE_STOP_PENDING : 0, NO_ERROR, outcome.waitHintMs);
    return outcome.result;
}

void WINAPI TrelvaneServiceMain(DWORD, wchar_t**) {
    g_statusHandle = RegisterServiceCtrlHandlerExW(os::ToWide(kServiceName).c_str(), OnControl, nullptr);
    if (!g_statusHandle) {
        LOG_ERROR("Failed to RegisterServiceCtrlHandler, error=%d", GetLastError());
        return;
    }
    os::SetServiceStatusHandle(g_statusHandle);
    ReportSvcStatus(SERVICE_START_PENDING, NO_ERROR, 0);
    ReportSvcStatus(SERVICE_RUNNING, NO_ERROR, Service::kDefaultWaitHintMs);

    DEV_BROADCAST_DEVICEINTERFACE_W filter{sizeof filter, DBT_DEVTYP_DEVICEINTERFACE};
    os::DeviceNotification arrivals{RegisterDeviceNotificationW(
        g_statusHandle, &filter, DEVICE_NOTIFY_SERVICE_HANDLE | DEVICE_NOTIFY_ALL_INTERFACE_CLASSES)};
    if (!arrivals)
        LOG_ERROR("Failed to RegisterDeviceNotification, error=%d", GetLastError());

    const int error = g_service->StartTrelvane();
    if (error != 0)
        LOG_ERROR("StartCon::Trelvane stopped caused by error: %d", error);
    g_started = error == 0;
    arrivals.Reset();
    ReportSvcStatus(SERVICE_STOPPED, error == 0 ? NO_ERROR : ERROR_PROCESS_ABORTED, 0);
}

std::optional<char> ReadRedirectedKey(HANDLE input, os::Event& cancel) {
    // A pipe cannot be waited on, and on XP a read from one cannot be cancelled.
    DWORD available = 0;
    while (PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr) && available == 0) {
        if (cancel.Wait(100))
            return std::nullopt;
    }
    char key = 0;
    DWORD count = 0;
    return ReadFile(input, &key, 1, &count, nullptr) && count == 1 ? std::optional{key} : std::nullopt;
}

}  // namespace

bool RunAsService(Service& service) {
    g_service = &service;
    std::wstring name = os::ToWide(kServiceName);
    const SERVICE_TABLE_ENTRYW table[] = {{name.data(), TrelvaneServiceMain}, {}};
    if (!StartServiceCtrlDispatcherW(table))
        LOG_AS("wmain", log::kError, "Failed to start Trelvane Service, error %d", GetLastError());
    return g_started;
}

std::optional<char> ReadConsoleKey(os::Event& cancel) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (DWORD mode = 0; !GetConsoleMode(input, &mode))
        return GetFileType(input) == FILE_TYPE_CHAR ? std::nullopt : ReadRedirectedKey(input, cancel);

    const HANDLE waits[] = {cancel.GetNative().handle.Get(), input};
    INPUT_RECORD record{};
    DWORD count = 0;
    while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1 &&
           ReadConsoleInputA(input, &record, 1, &count)) {
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
            record.Event.KeyEvent.uChar.AsciiChar)
            return record.Event.KeyEvent.uChar.AsciiChar;
    }
    return std::nullopt;
}

}  // namespace trv
