#include "installer/sysprobe/dialogs.h"
#include "installer/sysprobe/windows/dialog.h"
#include "installer/sysprobe/windows/resource.h"

#include <commctrl.h>

namespace trv::sysprobe {
namespace {

constexpr int kFull = 100;
constexpr int kStep = 2;
constexpr uint32_t kShowFullBarMs = 400;

class CsysprobeDlg final : public ProgressDialog, private Dialog {
public:
    CsysprobeDlg(const std::string& title, bool showUi, os::Event& opened)
        : Dialog(IDD_PROGRESS, title), m_showUi(showUi), m_opened(opened) {}

    void DoModal() override { Run(); }
    void SendProgress(int percentage) override { Send(WM_DETECT_PROGRESS, kProgressMarker, percentage); }
    void SendResult(const std::string& text) override {
        Send(WM_DETECT_RESULT, kResultMarker, reinterpret_cast<LPARAM>(&text));
    }

private:
    void Send(UINT message, WPARAM marker, LPARAM value) const {
        if (const HWND window = Window())
            SendMessageW(window, message, marker, value);
    }

    LRESULT TellBar(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return SendDlgItemMessageW(Window(), IDC_PROGRESS_BAR, message, wParam, lParam);
    }

    void OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_INITDIALOG)
            OnInitDialog();
        else if (message == WM_SHOWWINDOW && wParam)
            m_opened.Set();
        else if (message == WM_DETECT_PROGRESS && wParam == kProgressMarker)
            OnDetectProgress(lParam);
        else if (message == WM_DETECT_RESULT)
            OnDetectResult(wParam == kResultMarker ? reinterpret_cast<const std::string*>(lParam) : nullptr);
    }

    void OnInitDialog() {
        TellBar(PBM_SETRANGE, 0, MAKELPARAM(0, kFull));
        TellBar(PBM_SETSTEP, kStep);
        m_opened.Set();
    }

    void OnDetectProgress(LPARAM percentage) {
        if (percentage >= 1 && percentage <= kFull)
            TellBar(PBM_SETPOS, percentage);
        else
            TellBar(PBM_STEPIT);
        if (TellBar(PBM_GETPOS) < kFull)
            return;
        os::Sleep(kShowFullBarMs);
        CloseWindow(Window());
        EndDialog(Window(), IDOK);
    }

    void OnDetectResult(const std::string* text) {
        if (text && m_showUi)
            ShowResultDialog(Title(), *text, Window());
        EndDialog(Window(), IDOK);
    }

    bool m_showUi;
    os::Event& m_opened;
};

}  // namespace

std::unique_ptr<ProgressDialog> ProgressDialog::Create(const std::string& title, bool showUi,
                                                       os::Event& opened) {
    return std::make_unique<CsysprobeDlg>(title, showUi, opened);
}

}  // namespace trv::sysprobe
