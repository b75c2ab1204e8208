// Reports of certificates, provisioning, the module upgrade and the SIM toolkit.

#include "Service/core/unsolicited.h"
#include "Service/link/at_text.h"
#include "debuglog/log.h"

namespace trv {
namespace {

/// The numbers of a report, all of them required; `errors` has the log line for each.
template <size_t N>
std::optional<std::array<int32_t, N>> ReadNumbers(std::string_view fields, const char* const (&errors)[N]) {
    std::array<int32_t, N> numbers{};
    for (size_t i = 0; i < N; ++i) {
        const auto number = AtParseInt(fields);
        if (!number) {
            if (errors[i])
                LOG_REPORT(kError, "%s", errors[i]);
            return std::nullopt;
        }
        numbers[i] = *number;
    }
    return numbers;
}

}  // namespace

CUnsolicited::Outcome CUnsolicited::OnCertificateUnknown(std::string_view fields) {
    LOG_REPORT(kInfo, "Unsolicited *E2CERTUN = Certificate unknown request");
    if (const auto numbers = ReadNumbers(
            fields, {"Parse error on *E2CERTUN - enable_cert_unsol", "Parse error on *E2CERTUN - message_id",
                     "Parse error on *E2CERTUN - app_id"})) {
        const auto [enabled, id, application] = *numbers;
        LOG_REPORT(kInfo, "Sending certificate unknown event (message_id %d, app_id %d)", id, application);
        SendBroadcast(TRV_EVENT_GPS_CERTIFICATE_UNKNOWN, Words(id, application));
    }
    return Handled;
}

CUnsolicited::Outcome CUnsolicited::OnProvisioningDocument(std::string_view fields) {
    LOG_REPORT(kInfo, "Unsolicited *E2PROV = New provisioning document");
    if (const auto numbers =
            ReadNumbers(fields, {"Parse error on *E2PROV - enable prov", "Parse error on *E2PROV - message_id",
                                 "Parse error on *E2PROV - pin requested"})) {
        const auto [enabled, id, pin] = *numbers;
        LOG_REPORT(kInfo, "Unsolicited *E2PROV id:%d pinrequested: %d", id, pin);
        LOG_REPORT(kInfo, "Sending new provisioning document event (message_id %d, pin requested %d)", id, pin);
        SendBroadcast(TRV_EVENT_NEW_PROVISIONING_DOCUMENT, Words(id, pin));
    }
    return Handled;
}

CUnsolicited::Outcome CUnsolicited::OnProvisioningInstalled(std::string_view fields) {
    LOG_REPORT(kInfo, "Unsolicited *E2PROVIND = New provisioning document installation status");
    if (const auto numbers =
            ReadNumbers(fields, {"Parse error on *E2PROVIND - enable prov", nullptr, nullptr})) {
        const auto [enabled, id, installed] = *numbers;
        LOG_REPORT(kInfo, "Unsolicited *E2PROVIND id:%d installed: %d", id, installed);
        if (installed)
            Queue(m_queue.Make().newProvisioningSettings());
    }
    return Handled;
}

CUnsolicited::Outcome CUnsolicited::OnUpgradeState(std::string_view fields) {
    if (const auto numbers =
            ReadNumbers(fields, {"Parse error on *EEUSTATE - version", "Parse error on *EEUSTATE - uState"})) {
        const auto [version, state] = *numbers;
        LOG_REPORT(kInfo, "Unsolicited *EEUSTATE, UState = %d, Version = %d", state, version);
        // In these two the module is at work, and will report again.
        if (state == 3 || state == 11)
            LOG_REPORT(kInfo, "USTATE = %d, no action needed", state);
        else
            Queue(m_queue.Make().moduleUpgrade(UpgradeSource::Module, state));
    }
    return Handled;
}

CUnsolicited::Outcome CUnsolicited::OnSimRefresh(std::string_view fields) {
    constexpr int32_t kFileChange = 1;
    const auto type = AtParseInt(fields);
    if (!type)
        LOG_REPORT(kError, "Parse error on *ESTKRSH - Refresh Type");
    else if (type == kFileChange)
        m_refreshedFilesAnnounced = true;
    LOG_REPORT(kInfo, "Unsolicited *ESTKRSH = SAT Refresh request");
    Queue(m_queue.Make().simRefresh());
    return PassOn;
}

CUnsolicited::Outcome CUnsolicited::OnRefreshedFiles(std::string_view files) {
    m_refreshedFilesAnnounced = false;
    constexpr std::string_view kImsiFile = "6F07";
    constexpr std::string_view kLocationFile = "7F206F7E";
    if (files.find(kImsiFile) != files.npos && m_state.GetImsiMcc() == "722" && m_state.GetImsiMnc() == "70") {
        LOG_REPORT(kInfo, "Movistar workaround, reset when *estkrsh received");
        Queue(m_queue.Make().setGeneric(TRV_CMD_RESET_MODULE));
    } else if (files.find(kLocationFile) != files.npos) {
        LOG_REPORT(kInfo, "LOCI change workaround");
        Queue(m_queue.Make().lociChange());
    }
    return PassOn;
}

}  // namespace trv
