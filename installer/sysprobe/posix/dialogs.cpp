#include "installer/sysprobe/dialogs.h"

#include <cstdio>

namespace trv::sysprobe {
namespace {

class ConsoleProgress final : public ProgressDialog {
public:
    ConsoleProgress(std::string title, bool showUi, os::Event& opened)
        : m_title(std::move(title)), m_showUi(showUi), m_opened(opened) {}

    void DoModal() override { m_opened.Set(); }
    void SendProgress(int percentage) override { std::printf("%d%%\n", percentage); }
    void SendResult(const std::string& text) override {
        if (m_showUi)
            ShowResultDialog(m_title, text);
    }

private:
    std::string m_title;
    bool m_showUi;
    os::Event& m_opened;
};

}  // namespace

void ShowResultDialog(const std::string& title, const std::string& text) {
    std::printf("%s\n%s", title.c_str(), text.c_str());
}

std::unique_ptr<ProgressDialog> ProgressDialog::Create(const std::string& title, bool showUi,
                                                       os::Event& opened) {
    return std::make_unique<ConsoleProgress>(title, showUi, opened);
}

}  // namespace trv::sysprobe
