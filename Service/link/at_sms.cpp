#include "Service/link/at_sms.h"

#include "Service/link/at_text.h"
#include "debuglog/log.h"

namespace trv {

std::optional<CPduEntry> CAtCmdSysGetSMS::ParseHeader(std::string_view fields) const {
    const int32_t status = AtParseInt(fields).value_or(0);
    // The name that the phonebook has for the sender: quoted, or an empty field.
    if (!AtParseQuotedString(fields))
        AtParseInt(fields);
    const int32_t length = AtParseInt(fields).value_or(0);
    if (length < 0)
        return std::nullopt;
    return CPduEntry{.length = length, .status = status, .indexWord = m_indexWord};
}

std::optional<CPduEntry> CAtCmdSysGetAllSMS::ParseHeader(std::string_view fields) const {
    const auto index = AtParseInt(fields);
    std::optional<CPduEntry> entry = CAtCmdSysGetSMS::ParseHeader(fields);
    if (!entry || !index || !IsSmsIndex(*index))
        return std::nullopt;
    entry->indexWord |= *index;
    return entry;
}

AtParseResult CAtCmdSysGetSMS::Parse(std::string_view line, ModuleModel&) {
    if (AtMatchPrefix(line, m_prefix)) {
        LOG_INFO("Found AT response header");
        m_awaitingPdu = ParseHeader(line);
    } else if (m_awaitingPdu && line.size() < static_cast<size_t>(m_awaitingPdu->length)) {
        LOG_ERROR("Rejecting pdu data, lenght not enough");
    } else if (m_awaitingPdu) {
        LOG_INFO("Found PDU");
        m_awaitingPdu->text = line;
        m_list.push_back(std::move(*m_awaitingPdu));
        m_awaitingPdu.reset();
    }
    return AT_PARSE_MORE;
}

AtParseResult CAtCmdGetStorageStatusPdu::Parse(std::string_view line, ModuleModel&) {
    if (!TakeHeader("CAtCmdGetStorageStatusPdu::Parse", line))
        return AT_PARSE_MORE;
    for (Storage& storage : m_storage) {
        const auto name = AtParseQuotedString(line, 4);
        if (name && !SmsStorageNamed(*name))
            break;
        const auto used = AtParseInt(line);
        const auto total = AtParseInt(line);
        if (!name || !used || !total) {
            LOG_ERROR("Parse error on %s", m_prefix);
            break;
        }
        storage = {SmsStorageNamed(*name), *used, *total};
    }
    return AT_PARSE_MORE;
}

}  // namespace trv
