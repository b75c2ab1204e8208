// Whether the PC is online, and the question to the clients before predictive GPS data is fetched.

#include "Service/core/module_state.h"
#include "Service/core/settings.h"
#include "debuglog/log.h"

namespace trv {
namespace {

constexpr uint32_t kAnswerWaitMs = 60000;

}  // namespace

void CModuleState::setInternetAvailable(bool available) {
    if (Write(m_internetAvailable, available) == available)
        return;
    LOG_INFO("Internet is %s available", available ? "" : "not");
    Queue(Make().sendAtText(available ? "AT*EEGPSEEDATA=1\r\n" : "AT*EEGPSEEDATA=0\r\n"));
}

bool CModuleState::IsAssistedGPSDownloadEventEnabled() {
    return CGlobalSettings::Get(setting::AssistedGPSDownloadEventEnabled) != 0;
}

bool CModuleState::SetAssistedGPSDownloadEventEnabled(bool enabled) {
    return CGlobalSettings::Set(setting::AssistedGPSDownloadEventEnabled, enabled);
}

bool CModuleState::IsAssistedGPSDownloadAllowed(os::Event* cancel) {
    if (!IsAssistedGPSDownloadEventEnabled())
        return true;
    // A second download waits for the first question to be settled, so that one answer settles one question.
    const std::lock_guard oneQuestion{m_questionMutex};
    const auto question = std::make_shared<DownloadQuestion>();
    {
        const std::lock_guard lock{m_answerMutex};
        m_question = question;
    }
    os::Event never{os::Event::ManualReset};
    if (!cancel || !cancel->Wait(0))
        SendGPSDownloadEvent();
    const bool answered = os::WaitAny({&question->answered, cancel ? cancel : &never}, kAnswerWaitMs) == 0u;
    bool allowed = false;
    {
        const std::lock_guard lock{m_answerMutex};
        allowed = answered && question->allowed;
        m_question.reset();
    }
    if (!answered)
        LOG_WARNING("GPS data download not allowed!");
    return allowed;
}

void CModuleState::SetAssistedGPSDownloadAnswer(bool allowed) {
    const std::lock_guard lock{m_answerMutex};
    if (!m_question || m_question->answered.Wait(0))
        return;
    m_question->allowed = allowed;
    m_question->answered.Set();
}

void CModuleState::RefuseOpenQuestion() {
    const std::lock_guard lock{m_answerMutex};
    if (m_question) {
        m_question->allowed = false;
        m_question->answered.Set();
    }
}

}  // namespace trv
