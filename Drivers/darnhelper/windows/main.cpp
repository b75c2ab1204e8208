// Windows tells only top-level windows of a suspend or the end of the session, so the agent has one. It is
// never shown.

#include <optional>

#include "Drivers/darnhelper/power_agent.h"
#include "Drivers/darnhelper/windows/interface_manager.h"
#include "Drivers/darnhelper/windows/resource.h"
#include "debuglog/log.h"
#include "platform/windows/com.h"

namespace trv {
namespace {

std::optional<HostEvent> EventOf(UINT message, WPARAM wParam) {
    switch (message) {
    case WM_POWERBROADCAST:
        return wParam == PBT_APMSUSPEND ? HostEvent::Suspend : HostEvent::OtherPowerEvent;
    case WM_ENDSESSION:
        return wParam ? HostEvent::Close : HostEvent::SessionEndCancelled;
    case WM_CLOSE:
    case WM_DESTROY:
    case WM_QUIT:
        return HostEvent::Close;
    default:
        return std::nullopt;
    }
}

// The command is sent before this returns: after that the PC may sleep, or end the process, at any moment.
LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto event = EventOf(message, wParam);
    if (!event)
        return DefWindowProcW(window, message, wParam, lParam);
    if (!HandleHostEvent(*event))
        PostQuitMessage(0);
    return 0;
}

std::wstring ResourceText(HINSTANCE instance, UINT id) {
    wchar_t text[100]{};
    LoadStringW(instance, id, text, std::size(text));
    return text;
}

bool CreateHiddenWindow(HINSTANCE instance) {
    const std::wstring className = ResourceText(instance, IDS_WINDOW_CLASS);
    const WNDCLASSEXW windowClass{.cbSize = sizeof windowClass,
                                  .style = CS_HREDRAW | CS_VREDRAW,
                                  .lpfnWndProc = WndProc,
                                  .hInstance = instance,
                                  .hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_LARGE)),
                                  .hCursor = LoadCursorW(nullptr, IDC_ARROW),
                                  .hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1),
                                  .lpszMenuName = MAKEINTRESOURCEW(IDR_MENU),
                                  .lpszClassName = className.c_str(),
                                  .hIconSm = LoadIconW(instance, MAKEINTRESOURCEW(IDI_SMALL))};
    RegisterClassExW(&windowClass);
    return CreateWindowW(className.c_str(), ResourceText(instance, IDS_TITLE).c_str(), WS_OVERLAPPEDWINDOW,
                         CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, nullptr, nullptr, instance, nullptr) != nullptr;
}

// The program has no accelerator table, so the lookup finds none and every message is dispatched as usual.
int RunMessageLoop(HINSTANCE instance) {
    const HACCEL accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDR_MENU));
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (accelerators && TranslateAcceleratorW(message.hwnd, accelerators, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

}  // namespace
}  // namespace trv

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    using namespace trv;
    const os::ComApartment apartment{COINIT_APARTMENTTHREADED};
    StartLogging();
    if (!CreateHiddenWindow(instance))
        return 0;
    InitMbn();
    const int exitCode = RunMessageLoop(instance);
    UnloadDebugLog();
    return exitCode;
}
