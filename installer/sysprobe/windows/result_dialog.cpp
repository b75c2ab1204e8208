#include "installer/sysprobe/dialogs.h"
#include "installer/sysprobe/windows/dialog.h"
#include "installer/sysprobe/windows/resource.h"

namespace trv::sysprobe {
namespace {

/// In the parent's coordinates for a control, else in the screen's.
RECT PlaceOf(HWND window, HWND parent = HWND_DESKTOP) {
    RECT place{};
    GetWindowRect(window, &place);
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&place), 2);
    return place;
}

void Move(HWND window, const RECT& place, int down, int taller) {
    MoveWindow(window, place.left, place.top + down, place.right - place.left,
               place.bottom - place.top + taller, TRUE);
}

class CPelmDisplayDlg final : public Dialog {
public:
    CPelmDisplayDlg(const std::string& title, const std::string& text)
        : Dialog(IDD_RESULT, title), m_text(os::ToWide(text)) {}

private:
    void OnMessage(UINT message, WPARAM, LPARAM) override {
        if (message == WM_SHOWWINDOW)
            AutoSizeToText();
    }

    int TextHeight() const {
        const HDC context = GetDC(Window());
        RECT area{};
        const int height = DrawTextW(context, m_text.c_str(), -1, &area, DT_CALCRECT);
        ReleaseDC(Window(), context);
        return height;
    }

    /// The dialog only ever grows.
    void AutoSizeToText() {
        const HWND text = GetDlgItem(Window(), IDC_RESULT_TEXT);
        const HWND button = GetDlgItem(Window(), IDOK);
        const RECT textPlace = PlaceOf(text, Window());
        const int growth = std::max<int>(0, TextHeight() - (textPlace.bottom - textPlace.top + 1));
        SetWindowTextW(text, m_text.c_str());
        Move(text, textPlace, 0, growth);
        Move(button, PlaceOf(button, Window()), growth, 0);
        // It stays centred, or the button would drop off a notebook's screen.
        const RECT place = PlaceOf(Window());
        Move(Window(), place, -std::min<int>(growth / 2, std::max<int>(place.top, 0)), growth);
    }

    std::wstring m_text;
};

}  // namespace

void ShowResultDialog(const std::string& title, const std::string& text, HWND owner) {
    CPelmDisplayDlg{title, text}.Run(owner);
}

void ShowResultDialog(const std::string& title, const std::string& text) {
    ShowResultDialog(title, text, nullptr);
}

}  // namespace trv::sysprobe
