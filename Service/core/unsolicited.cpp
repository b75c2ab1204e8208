#include "Service/core/unsolicited.h"

#include <utility>

#include "Service/link/at_text.h"
#include "debuglog/log.h"

namespace trv {
namespace {

constexpr std::string_view kModuleReady = "*EMRDY:";

}  // namespace

const CUnsolicited::Report* CUnsolicited::Find(std::string_view line) {
    static constexpr Report kReports[] = {
        {kModuleReady, &CUnsolicited::OnModuleReady},

        // SIM, radio and registration.
        {"*EPEV", &CUnsolicited::OnSimReady},
        {"*EESIMSWAP:", &CUnsolicited::OnSimSwap},
        {"+PACSP", &CUnsolicited::OnPlmnModeBit},
        {"*E2CFUN: ", &CUnsolicited::OnRadioState},
        {"*E2CHAN:", &CUnsolicited::OnChannel},
        {"+CREG: ", &CUnsolicited::OnCsRegistration},
        {"+CGREG: ", &CUnsolicited::OnPsRegistration},
        {"*ERINFO: ", &CUnsolicited::OnServiceType},
        {"+CIEV: ", &CUnsolicited::OnIndicator},

        // The connection.
        {"*E2NAP: ", &CUnsolicited::OnConnectionState},

        // Messages.
        {"*E2CRMI: ", &CUnsolicited::OnRelayMessage},
        {"*ESMSRECV: ", &CUnsolicited::OnMessageReceived},
        {"*ESMSSEND: ", &CUnsolicited::OnMessageStatus},
        {"*ESMSSTORE: ", &CUnsolicited::OnMessageStorageFull},
        {"+CMT: ", &CUnsolicited::OnMessageFollows},
        {"+CMTI: ", &CUnsolicited::OnMessageStored},
        {"+CBM: ", &CUnsolicited::OnBroadcastFollows},
        {"+CDS: ", &CUnsolicited::OnStatusReportFollows},

        // GPS.
        {"*E2GPSSTAT: ", &CUnsolicited::OnGpsStatus},
        {"*EEGPSEEDATA: ", &CUnsolicited::OnPredictiveDataWanted},
        {"*E2GPSSUPLNI: ", &CUnsolicited::OnSuplNetworkRequest},

        // Managing the module.
        {"*E2CERTUN:", &CUnsolicited::OnCertificateUnknown},
        {"*E2PROV:", &CUnsolicited::OnProvisioningDocument},
        {"*E2PROVIND:", &CUnsolicited::OnProvisioningInstalled},
        {"*EEUSTATE:", &CUnsolicited::OnUpgradeState},
        {"*ESTKRSH:", &CUnsolicited::OnSimRefresh},
    };
    for (const Report& report : kReports) {
        if (line.starts_with(report.prefix))
            return &report;
    }
    return nullptr;
}

bool CUnsolicited::ParseForUnsolicitedAt(std::string_view line, bool followsAnnouncement) {
    // An announced line comes right behind what announced it: after any other line it is not coming.
    Handler announced = std::exchange(m_announced, nullptr);
    bool refreshedFiles = std::exchange(m_refreshedFilesAnnounced, false);
    if (!followsAnnouncement)
        announced = nullptr, refreshedFiles = false;
    m_nextLineAnnounced = false;

    const ModulePresentState present = m_state.GetModulePresentState();
    if (present != MODULE_STATE_READY && !line.starts_with(kModuleReady)) {
        LOG_WARNING("Dropped unsolicited since module not initialized (State: %d)", present);
        return true;
    }

    Outcome outcome = PassOn;
    const bool bare = !line.starts_with('*') && !line.starts_with('+');
    if (const Report* report = Find(line)) {
        outcome = (this->*report->handler)(line.substr(report->prefix.size()));
        // A refresh's list of files still follows a message that came before it.
        if (m_announced)
            m_refreshedFilesAnnounced = refreshedFiles;
    } else if (announced && bare) {
        outcome = (this->*announced)(line);
        m_refreshedFilesAnnounced = refreshedFiles;
    } else if (refreshedFiles && bare) {
        outcome = OnRefreshedFiles(line);
    }
    m_nextLineAnnounced = m_announced || m_refreshedFilesAnnounced;

    if (outcome == PassOn) {
        // The line may be the late echo of a command that carried a PIN.
        const std::string text = AtTraceForm(line);
        LOG_INFO("Sending custom unsolicited AT response event \"%s\" (length %d)", text, text.size() + 1);
        SendBroadcast(TRV_EVENT_CUSTOM_UNSOLICITED, PayloadWriter{}.Text(text).Take());
    }
    return outcome != Malformed;
}

void CUnsolicited::SendBroadcast(uint32_t eventId, Bytes payload) const {
    LOG_INFO(">> Broadcast: CmdId: %d", eventId);
    m_state.SendToClients(CommandPacket::Event(eventId, std::move(payload)));
}

CUnsolicited::Outcome CUnsolicited::OnModuleReady(std::string_view) {
    LOG_REPORT(kInfo, "Unsolicited *EMRDY = *EMRDY");
    m_state.SetEmrdyReceived();
    return Handled;
}

int32_t NumberChain::Next() {
    const size_t start = m_rest.find_first_not_of(' ');
    const bool emptyField = start != m_rest.npos && m_rest[start] == ',';
    const int32_t number = emptyField ? 0 : AtParseInt(m_rest).value_or(0);
    m_followedByComma = m_rest.starts_with(',');
    m_rest.remove_prefix(m_rest.empty() ? 0 : 1);
    return number;
}

}  // namespace trv
