#include "installer/sysprobe/app.h"

#include <thread>

#include "installer/sysprobe/detection.h"
#include "installer/sysprobe/utility/log.h"

namespace trv::sysprobe {
namespace {

constexpr uint32_t kDialogTimeoutMs = 10000;

}  // namespace

void CsysprobeApp::InitInstance(std::string_view commandLine) {
    InitLogging();
    m_options = ParseCmdLine(commandLine);
    if (!m_options.silent) {
        m_dialogEvent.emplace(os::Event::AutoReset, "Pelm_DLG_EVENT");
        m_dialog = ProgressDialog::Create(m_options.title, m_options.showUi, *m_dialogEvent);
    }

    std::thread worker{&CsysprobeApp::DetectionWorker, this};
    if (m_dialog)
        m_dialog->DoModal();
    worker.join();
    LogInfo("%s Completed", "CsysprobeApp::InitInstance");
}

void CsysprobeApp::DetectionWorker() {
    DetectionResults results;
    results.showUi = m_options.showUi;
    results.outputIni = m_options.outputIni;
    results.resultCallback = [this](const std::string& text) { ReportResult(text); };
    if (m_dialog) {
        results.progressCallback = [this](int percentage) { m_dialog->SendProgress(percentage); };
        m_dialogEvent->Wait(kDialogTimeoutMs);
    }
    RunDetection(results);
}

void CsysprobeApp::ReportResult(const std::string& text) {
    if (m_dialog)
        m_dialog->SendResult(text);
    else if (m_options.showUi)
        ShowResultDialog(m_options.title, text);
}

}  // namespace trv::sysprobe
