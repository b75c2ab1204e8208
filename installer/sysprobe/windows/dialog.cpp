#include "installer/sysprobe/windows/dialog.h"

#include <commctrl.h>

#include "installer/sysprobe/windows/resource.h"

namespace trv::sysprobe {

void Dialog::Run(HWND owner) {
    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    m_icon = LoadIconW(os::ThisModule(), MAKEINTRESOURCEW(IDI_SYSPROBE));
    DialogBoxParamW(os::ThisModule(), MAKEINTRESOURCEW(m_templateId), owner, Procedure,
                    reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK Dialog::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        reinterpret_cast<Dialog*>(lParam)->m_window = window;
    }
    auto* dialog = reinterpret_cast<Dialog*>(GetWindowLongPtrW(window, DWLP_USER));
    if (!dialog)
        return FALSE;
    const INT_PTR handled = dialog->HandleCommon(message, wParam);
    dialog->OnMessage(message, wParam, lParam);
    return handled;
}

INT_PTR Dialog::HandleCommon(UINT message, WPARAM wParam) {
    switch (message) {
    case WM_INITDIALOG:
        for (const WPARAM size : {ICON_BIG, ICON_SMALL})
            SendMessageW(Window(), WM_SETICON, size, reinterpret_cast<LPARAM>(m_icon));
        SetWindowTextW(Window(), os::ToWide(m_title).c_str());
        return TRUE;
    case WM_COMMAND:
        return (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) && EndDialog(Window(), LOWORD(wParam));
    case WM_PAINT:
        if (!IsIconic(Window()))
            return FALSE;
        PaintIcon();
        return TRUE;
    case WM_QUERYDRAGICON:
        return reinterpret_cast<INT_PTR>(m_icon);
    case WM_NCDESTROY:
        m_window = nullptr;
        break;
    }
    return FALSE;
}

void Dialog::PaintIcon() const {
    PAINTSTRUCT paint;
    const HDC context = BeginPaint(Window(), &paint);
    SendMessageW(Window(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(context), 0);
    RECT area{};
    GetClientRect(Window(), &area);
    DrawIcon(context, (area.right - GetSystemMetrics(SM_CXICON) + 1) / 2,
             (area.bottom - GetSystemMetrics(SM_CYICON) + 1) / 2, m_icon);
    EndPaint(Window(), &paint);
}

}  // namespace trv::sysprobe
