#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/bytes.h"
#include "protocol/errors.h"

namespace trv {

class CModuleState;
class UpgradeWatch;

enum class UpgradeType { Unknown, Confirmed, Notified, Silent, InvalidPackage, NoPackage, NoUpgradeNeeded };
enum class UpgradeState { NothingPending, Offered, Sending, Reported, NotDetermined };
enum class UpgradeResult { Ready, ActivationQuestion, ActivationNotice };

/// What clients are told of a module upgrade, kept from one pass of the upgrade command to the next. Core
/// thread only.
class CModuleUpgrade {
public:
    explicit CModuleUpgrade(CModuleState& state);

    const std::shared_ptr<UpgradeWatch>& Watch() const { return m_watch; }

    bool IsUpgradeSupported() const { return m_supported; }
    void SetUpgradeSupported(bool supported) { m_supported = supported; }
    bool IsUpgradeInfoGathered() const { return m_infoGathered; }
    void SetUpgradeInfoGathered() { m_infoGathered = true; }
    bool IsWithoutProgressInfo() const { return m_withoutProgressInfo; }
    void SetWithoutProgressInfo(bool without) { m_withoutProgressInfo = without; }
    UpgradeState GetUpgradeState() const { return m_upgradeState; }
    void SetUpgradeState(UpgradeState state) { m_upgradeState = state; }
    UpgradeType GetUpgradeType() const;
    void SetUpgradeType(UpgradeType type);

    void SetModuleUpgradeModel(std::string text);
    void SetModuleUpgradeTargetConfig(std::string text);
    void SetModuleUpgradeCurrentConfig(std::string text);
    void SetModuleUpgradeOperatorDomain(std::string text);
    void SetModuleUpgradeHPLMN(std::string text);

    /// The answer to TRV_CMD_MODULE_UPGRADE_GET_INFO.
    Bytes GetUpgradeInfoPayload() const;
    Bytes GetUpgradeResultNotificationPayload(UpgradeResult result) const;
    Bytes GetNDFUNotificationPayload() const;
    void BroadcastUpgradeNotification() const;
    /// TRV_INTERNAL_ERROR when it could not be sent.
    ErrorCode SendUpgradeEvent(uint32_t eventId, Bytes payload) const;

    /// Starts the count of the progress anew.
    void SetTotalUpgradeSize(uint32_t size);
    void ReportUpgradeProgress(uint64_t sent, uint64_t fileSize);

private:
    CModuleState& m_state;
    std::shared_ptr<UpgradeWatch> m_watch;

    bool m_supported = false;
    bool m_infoGathered = false;
    bool m_withoutProgressInfo = false;
    UpgradeType m_upgradeType = UpgradeType::Unknown;
    UpgradeState m_upgradeState = UpgradeState::NotDetermined;
    std::optional<std::string> m_szModuleUpgradeModel, m_szModuleUpgradeTargetConfig,
        m_szModuleUpgradeCurrentConfig, m_szModuleUpgradeOperatorDomain, m_szModuleUpgradeHPLMN;

    uint64_t m_totalSize = 0;
    uint64_t m_completedSize = 0;
};

}  // namespace trv
