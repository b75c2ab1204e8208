#pragma once

#include <atomic>

#include "platform/windows/win32.h"

namespace trv::sysprobe {

// What the worker thread sends to the progress dialog. wParam is the message's marker.
constexpr UINT WM_DETECT_PROGRESS = WM_APP + 1;  ///< lParam: 1 to 100 percent, or anything else for one step.
constexpr UINT WM_DETECT_RESULT = WM_APP + 2;    ///< lParam: the address of the sender's std::string.
constexpr WPARAM kProgressMarker = 0x50524F42;
constexpr WPARAM kResultMarker = kProgressMarker + 1;

/// A modal dialog from a template, with the program's icon and a title.
class Dialog {
public:
    Dialog(int templateId, const std::string& title) : m_templateId(templateId), m_title(title) {}
    virtual ~Dialog() = default;

    void Run(HWND owner = nullptr);

protected:
    /// Null while there is none. Any thread may ask.
    HWND Window() const { return m_window; }
    const std::string& Title() const { return m_title; }

    /// Sees every message from WM_INITDIALOG on, after the common handling.
    virtual void OnMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;

private:
    static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleCommon(UINT message, WPARAM wParam);
    void PaintIcon() const;

    int m_templateId;
    std::string m_title;
    HICON m_icon = nullptr;
    std::atomic<HWND> m_window = nullptr;
};

/// CPelmDisplayDlg, in front of `owner`.
void ShowResultDialog(const std::string& title, const std::string& text, HWND owner);

}  // namespace trv::sysprobe
