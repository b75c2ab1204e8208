#include "Service/link/at_manage.h"

#include <algorithm>

#include "Service/link/at_text.h"
#include "Service/link/tc_frame.h"
#include "debuglog/log.h"

namespace trv {
namespace {

constexpr size_t kWcdmaBands = 8;
constexpr size_t kNapIdCapacity = 10;
constexpr size_t kAccountTextCapacity = 20;
/// The name, the APN and the credentials may be as long as a connection profile holds them: 49 and 39.
constexpr size_t kAccountNameCapacity = 50;
constexpr size_t kAccountProfileTextCapacity = 40;
constexpr size_t kDnsListCapacity = 100;

/// The bands take their bits in the order of their ids.
BandSet Only(uint32_t id) {
    const size_t place = std::find(BandSet::kIds.begin(), BandSet::kIds.end(), id) - BandSet::kIds.begin();
    if (place == BandSet::kIds.size())
        return {};
    return place < kWcdmaBands ? BandSet{.wcdma = 1 << place} : BandSet{.gsm = 1 << (place - kWcdmaBands)};
}

template <class T>
bool Store(std::optional<T> field, T& destination) {
    if (field)
        destination = std::move(*field);
    return field.has_value();
}

}  // namespace

void BandSet::AddBand(uint32_t id) {
    gsm |= Only(id).gsm;
    wcdma |= Only(id).wcdma;
}

bool BandSet::Contains(uint32_t id) const {
    return (gsm & Only(id).gsm) || (wcdma & Only(id).wcdma);
}

AtParseResult CAtCmdReadSupportedAndEnabledFrequencyBands::Parse(std::string_view line, ModuleModel&) {
    if (!AtMatchPrefix(line, m_prefix))
        LOG_ERROR("Unexpected answer missing E2BAND: for E2BAND?");
    else if (!Store(AtParseInt(line), m_listed.gsm))
        LOG_ERROR("Unexpected answer missing gsmEnabled for E2BAND?");
    else if (!Store(AtParseInt(line), m_flagged.gsm))
        LOG_ERROR("Unexpected answer missing gsmSupported: for E2BAND?");
    else if (!Store(AtParseInt(line), m_listed.wcdma))
        LOG_ERROR("Unexpected answer missing wcdmaEnabled: for E2BAND?");
    else if (!Store(AtParseInt(line), m_flagged.wcdma))
        LOG_ERROR("Unexpected answer missing wcdmaSupported: for E2BAND?");
    else
        return AT_PARSE_MORE;
    return MarkMalformed();
}

CAtCmdEnableFrequencyBands::CAtCmdEnableFrequencyBands(const BandSet& bands)
    : CAtCmd(Format("AT*E2BAND=%d,%d\r\n", bands.gsm, bands.wcdma)) {}

AtParseResult CAtCmdReadProvisionedAccount::Parse(std::string_view line, ModuleModel&) {
    if (!AtMatchPrefix(line, m_prefix))
        LOG_ERROR("Unexpected answer missing ENAP: for enap?");
    else if (!AtParseInt(line))
        LOG_ERROR("Parse of ENAP status parameter failed");
    else if (!Store(AtParseQuotedString(line, kNapIdCapacity), m_defaultNapId))
        LOG_ERROR("Parse of ENAP defaultAccount failed");
    else
        return AT_PARSE_MORE;
    return MarkMalformed();
}

CAtCmdReadProvisionedAccountInfo::CAtCmdReadProvisionedAccountInfo(std::string_view napId)
    : CAtCmd(Format("AT*E2NAPPROV=\"%s\"\r\n", napId), "*E2NAPPROV:") {}

AtParseResult CAtCmdReadProvisionedAccountInfo::Parse(std::string_view line, ModuleModel&) {
    if (!AtMatchPrefix(line, m_prefix))
        LOG_ERROR("Unexpected answer missing *E2NAPPROV: for reading provisioned account info");
    else if (const char* field = ParseFields(line))
        LOG_ERROR("Parse of E2NAPPROV %s String failed", field);
    else
        return AT_PARSE_MORE;
    return MarkMalformed();
}

const char* CAtCmdReadProvisionedAccountInfo::ParseFields(std::string_view fields) {
    const auto text = [&](std::string& destination, size_t capacity = kAccountTextCapacity) {
        return Store(AtParseQuotedString(fields, capacity), destination);
    };
    if (!text(m_napId))
        return "m_napId";
    if (!text(m_name, kAccountNameCapacity))
        return "m_name";
    if (!text(m_apn, kAccountProfileTextCapacity))
        return "m_apn";

    const auto protocol = AtParseInt(fields);
    if (!protocol)
        return "m_authProtocols";
    m_authProtocols = protocol == 1 ? "00010" : protocol == 2 ? "00100" : "";  // PAP, CHAP
    if (!text(m_username, kAccountProfileTextCapacity))
        return "m_username";
    if (!text(m_password, kAccountProfileTextCapacity))
        return "m_password";

    const auto dnsList = AtParseQuotedString(fields, kDnsListCapacity);
    if (!dnsList)
        return "m_dns1";
    // The servers are split at the commas as they stand: an empty first one leaves its place empty.
    std::string_view servers = *dnsList;
    for (std::string* server : {&m_dns1, &m_dns2}) {
        const size_t end = std::min(servers.find(','), servers.size());
        *server = servers.substr(0, std::min(end, kAccountTextCapacity - 1));
        servers.remove_prefix(std::min(end + 1, servers.size()));
    }
    return text(m_staticIP) ? nullptr : "m_staticIP";
}

AtParseResult CAtCmdTestPhonebookRead::Parse(std::string_view line, ModuleModel&) {
    // The range of the indexes comes first.
    line.remove_prefix(std::min(line.find(','), line.size()));
    for (int32_t* length :
         {&m_numberLength, &m_textLength, &m_groupLength, &m_secondTextLength, &m_emailLength}) {
        if (!Store(AtParseInt(line), *length)) {
            LOG_ERROR("Command parse failure");
            return AT_PARSE_FAILED;
        }
    }
    return AT_PARSE_MORE;
}

AtParseResult CAtCmdTcSupport::Parse(std::string_view line, ModuleModel&) {
    if (!AtMatchPrefix(line, m_prefix)) {
        LOG_WARNING("Failed to find specified AT response header");
        return MarkMalformed();
    }
    int32_t version = 0;
    if (AtMatchPrefix(line, " (") && Store(AtParseInt(line), version) && AtMatchPrefix(line, ")"))
        m_tcSupported = version == kTcVersion;
    else
        LOG_ERROR("Parse error on %s", m_prefix);
    return AT_PARSE_MORE;
}

}  // namespace trv
