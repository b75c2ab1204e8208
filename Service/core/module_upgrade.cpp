#include "Service/core/module_upgrade.h"

#include "Service/core/upgrade_watch.h"
#include "debuglog/log.h"
#include "platform/text.h"

namespace trv {
namespace {

constexpr size_t kMaxText = 500;

void PrintUpgradeType(const char* prefix, UpgradeType type) {
    constexpr const char* kNames[] = {"UNKNOWN",         "CONFIRMED",  "NOTIFIED",         "SILENT",
                                      "INVALID_PACKAGE", "NO_PACKAGE", "NO_UPGRADE_NEEDED"};
    LOG_INFO("%s upgrade type %s", prefix, kNames[static_cast<size_t>(type)]);
}

/// The words, and then the texts in UTF-16.
Bytes WithTexts(const Bytes& words, std::initializer_list<std::optional<std::string>> texts,
                const char* whenMissing = "") {
    PayloadWriter out;
    out.Raw(words);
    for (const auto& text : texts)
        out.Text16(Widen(text.value_or(whenMissing).substr(0, kMaxText)));
    return out.Take();
}

/// The package's total is its own word, and may be too small or 0.
uint32_t Percentage(uint64_t part, uint64_t whole) {
    return whole == 0 ? 0 : static_cast<uint32_t>(std::min(part, whole) * 100 / whole);
}

}  // namespace

CModuleUpgrade::CModuleUpgrade(CModuleState& state)
    : m_state(state), m_watch(std::make_shared<UpgradeWatch>(state)) {}

UpgradeType CModuleUpgrade::GetUpgradeType() const {
    PrintUpgradeType("Get", m_upgradeType);
    return m_upgradeType;
}

void CModuleUpgrade::SetUpgradeType(UpgradeType type) {
    PrintUpgradeType("Set", type);
    m_upgradeType = type;
}

void CModuleUpgrade::SetModuleUpgradeModel(std::string text) {
    LOG_INFO("Set m_szModuleUpgradeModel to %s", text);
    m_szModuleUpgradeModel = std::move(text);
}

void CModuleUpgrade::SetModuleUpgradeTargetConfig(std::string text) {
    LOG_INFO("Set m_szModuleUpgradeTargetConfig to %s", text);
    m_szModuleUpgradeTargetConfig = std::move(text);
}

void CModuleUpgrade::SetModuleUpgradeCurrentConfig(std::string text) {
    LOG_INFO("Set m_szModuleUpgradeCurrentConfig to %s", text);
    m_szModuleUpgradeCurrentConfig = std::move(text);
}

void CModuleUpgrade::SetModuleUpgradeOperatorDomain(std::string text) {
    LOG_INFO("Set m_szModuleUpgradeOperatorDomain to %s", text);
    m_szModuleUpgradeOperatorDomain = std::move(text);
}

void CModuleUpgrade::SetModuleUpgradeHPLMN(std::string text) {
    LOG_INFO("Set m_szModuleUpgradeHPLMN to %s", text);
    m_szModuleUpgradeHPLMN = std::move(text);
}

Bytes CModuleUpgrade::GetUpgradeInfoPayload() const {
    return WithTexts(Words(GetUpgradeType(), m_upgradeState),
                     {m_szModuleUpgradeModel, m_szModuleUpgradeTargetConfig, m_szModuleUpgradeCurrentConfig},
                     "Unknown");
}

Bytes CModuleUpgrade::GetUpgradeResultNotificationPayload(UpgradeResult result) const {
    LOG_TRACE("model = %s", m_szModuleUpgradeModel.value_or(""));
    return WithTexts(Words(result), {m_szModuleUpgradeModel});
}

Bytes CModuleUpgrade::GetNDFUNotificationPayload() const {
    LOG_TRACE("model = %s", m_szModuleUpgradeModel.value_or(""));
    LOG_TRACE("operatorDomain = %s", m_szModuleUpgradeOperatorDomain.value_or(""));
    LOG_TRACE("hPLMN = %s", m_szModuleUpgradeHPLMN.value_or(""));
    return WithTexts(Words(0),
                     {m_szModuleUpgradeModel, m_szModuleUpgradeOperatorDomain, m_szModuleUpgradeHPLMN});
}

void CModuleUpgrade::BroadcastUpgradeNotification() const {
    LOG_INFO("Send TRV_EVENT_UPGRADE_NOTIF");
    SendUpgradeEvent(TRV_EVENT_UPGRADE_NOTIF,
                     WithTexts(Words(GetUpgradeType()), {m_szModuleUpgradeModel, m_szModuleUpgradeTargetConfig,
                                                         m_szModuleUpgradeCurrentConfig}));
}

ErrorCode CModuleUpgrade::SendUpgradeEvent(uint32_t eventId, Bytes payload) const {
    return m_state.SendToClients(CommandPacket::Event(eventId, std::move(payload))) ? TRV_NO_ERRORS
                                                                                    : TRV_INTERNAL_ERROR;
}

void CModuleUpgrade::SetTotalUpgradeSize(uint32_t size) {
    LOG_INFO("SetTotalUpgradeSize = %d", size);
    m_totalSize = size;
    m_completedSize = 0;
}

void CModuleUpgrade::ReportUpgradeProgress(uint64_t sent, uint64_t fileSize) {
    if (m_withoutProgressInfo) {
        LOG_TRACE("ReportUpgradeProgress Silent selected, no API event sent.");
        return;
    }
    const uint32_t file = Percentage(sent, fileSize);
    const uint32_t total = Percentage(m_completedSize + sent, m_totalSize);
    if (sent == fileSize)
        m_completedSize += fileSize;
    LOG_TRACE("ReportUpgradeProgress percentage total=%d. file=%d..", total, file);
    SendUpgradeEvent(TRV_EVENT_UPGRADE_PROGRESS, Words(file, total));
}

}  // namespace trv
