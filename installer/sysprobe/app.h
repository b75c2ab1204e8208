#pragma once

#include <optional>

#include "installer/sysprobe/command_line.h"
#include "installer/sysprobe/dialogs.h"

namespace trv::sysprobe {

/// The program: the detection on a worker thread and, unless it is silent, the progress dialog on the main one.
class CsysprobeApp {
public:
    /// The whole run.
    void InitInstance(std::string_view commandLine);

private:
    void DetectionWorker();
    void ReportResult(const std::string& text);

    Options m_options;
    std::optional<os::Event> m_dialogEvent;
    std::unique_ptr<ProgressDialog> m_dialog;
};

}  // namespace trv::sysprobe
