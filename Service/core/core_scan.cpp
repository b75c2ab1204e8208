// Finding the module, and waiting until it is ready.

#include "Service/core/core.h"
#include "Service/core/settings.h"
#include "Service/link/module_variant.h"
#include "debuglog/log.h"

namespace trv {
namespace {

constexpr int kQuickScans = 30;
constexpr int kPollMs = 100;
constexpr int kMaxReadyPolls = 120;

}  // namespace

uint32_t CCore::ScanIntervalMs() const {
    return m_scanCount < kQuickScans ? 1500 : 60000;
}

void CCore::WaitOutRemovalDelay() {
    if (m_removalDelayMs <= 0)
        return;
    LOG_INFO("Sleep maximum %d ms or  we get a \"device removal complete\" before trying to open device",
             m_removalDelayMs.load());
    while (m_removalDelayMs > 0 && Pause(kPollMs))
        m_removalDelayMs -= kPollMs;
    m_removalDelayMs = 0;
}

void CCore::ScanForDevice() {
    WaitOutRemovalDelay();
    if (!m_running)
        return;
    m_moduleState.ClearEmrdyReceived();

    CGlobalSettings& settings = CGlobalSettings::GetInstance();
    const TransportResult result =
        TP_OpenDevice(settings.GetMgmtDeviceList(), settings.GetNdisDeviceList(),
                      [this](TransportEvent event, int parameter) { EventHandler(event, parameter); });
    const int attempt = ++m_scanCount;

    switch (result) {
    case TP_OK:
        StartModule();
        m_scanCount = 0;
        break;
    case TP_ALREADY_OPEN:
        LOG_CRITICAL("Device already open without Core knowing about it");
        // Left open, it would refuse every later scan too.
        TP_CloseDevice();
        break;
    case TP_NO_DEVICE:
        LOG_INFO("Device Scan: No Matching device found (attempt: %d, next scan in %d ms)", attempt,
                 ScanIntervalMs());
        break;
    case TP_OPEN_FAILED:
        LOG_WARNING("Failed to open device.. Set device as Not Available.");
        m_moduleState.SetModulePresentState(MODULE_STATE_ABSENT);
        Pause(2000);
        break;
    case TP_SYSTEM_ERROR:
        LOG_CRITICAL("System Error while opening Device.");
        m_moduleState.SetModulePresentState(MODULE_STATE_ABSENT);
        break;
    default:
        LOG_CRITICAL("Unknown result from OpenDevice (%d)", result);
        break;
    }
}

void CCore::StartModule() {
    const ModuleVariant& module = PresentModule();
    LOG_INFO("K7720r mode: %s", TP_IsBrisel() ? "Y" : "N");
    m_dataCache.Clear();
    m_atHandler.ResetForNewPort();
    m_unsolicited.Reset();
    // Whatever was under way belonged to the port that has gone.
    if (m_current)
        m_current->Abort();

    LOG_INFO("OpenDevice succeeded: Waiting for EMRDY notification...");
    m_atHandler.ReadAtData();
    int polls = 0;
    for (; polls < kMaxReadyPolls && !m_moduleState.IsEmrdyReceived() && Pause(kPollMs); ++polls) {
        if (const auto present = m_moduleState.GetModulePresentState(); present != MODULE_STATE_INITIALIZING) {
            LOG_INFO("Stop waiting for EMRDY due to incorrect module state (%d)", present);
            break;
        }
        m_atHandler.ReadAtData();
    }
    LOG_INFO("End waiting for EMRDY notification. EMRDY = %d", m_moduleState.IsEmrdyReceived());
    if (m_moduleState.GetModulePresentState() != MODULE_STATE_INITIALIZING)
        return;

    if (module.extraReadyWaitMs) {
        LOG_INFO("Brisel: Wait extra time.");
        Pause(module.extraReadyWaitMs);
    }
    const int64_t rest = int64_t{CGlobalSettings::Get(setting::StartupDelay)} - int64_t{polls} * kPollMs;
    if (rest > 100 && rest < 20000) {
        LOG_INFO("Adding extra startup sleep of %d ms", static_cast<int>(rest));
        Pause(static_cast<uint32_t>(rest));
    }
    if (m_running)
        m_moduleState.SetModulePresentState(MODULE_STATE_READY);
}

}  // namespace trv
