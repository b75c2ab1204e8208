#pragma once

// The stand-in PC has no windows, and shows on standard output what they would.

#include <memory>
#include <string>

#include "platform/event.h"

namespace trv::sysprobe {

/// Returns when the user has closed the dialog.
void ShowResultDialog(const std::string& title, const std::string& text);

class ProgressDialog {
public:
    /// `opened` is set once the dialog takes reports. With `showUi` it shows the result before it ends.
    static std::unique_ptr<ProgressDialog> Create(const std::string& title, bool showUi, os::Event& opened);
    virtual ~ProgressDialog() = default;

    /// Runs until the result or 100 % has been reported, or the user closes the dialog.
    virtual void DoModal() = 0;

    // For another thread, which waits until the dialog has dealt with the report. Without a window it is
    // dropped.
    virtual void SendProgress(int percentage) = 0;
    virtual void SendResult(const std::string& text) = 0;
};

}  // namespace trv::sysprobe
