#include "Service/link/at_relay.h"

#include <algorithm>

#include "Service/link/at_text.h"
#include "debuglog/log.h"

namespace trv {
namespace {

/// A length, a comma and a blank, and a quoted text of at most that length: parameters `first` and the next.
std::optional<std::string> ParseCountedText(std::string_view& fields, int first) {
    const int32_t length = AtParseInt(fields).value_or(-1);
    fields.remove_prefix(std::min<size_t>(fields.size(), 2));
    auto text = length < 0 ? std::nullopt : AtParseQuotedString(fields, static_cast<size_t>(length) + 1);
    if (!text)
        LOG_AS("CAtCmdReadMessage::Parse", log::kError, "Parse of E2CRMR param%d failed",
               first + (length >= 0));
    return text;
}

}  // namespace

AtParseResult CAtCmdMessageRelay::Parse(std::string_view line, ModuleModel&) {
    if (AtMatchPrefix(line, m_prefix))
        return ParseFields(line) ? AT_PARSE_MORE : MarkMalformed();
    LOG_ERROR("Failed to find specified AT response header");
    return MarkMalformed();
}

bool CAtCmdShowAvailableMessages::ParseFields(std::string_view fields) {
    m_messageIds.clear();
    while (const auto id = AtParseInt(fields))
        m_messageIds.push_back(*id);
    return true;
}

bool CAtCmdReadMessage::ParseFields(std::string_view fields) {
    m_firstText = ParseCountedText(fields, 1);
    m_secondText = m_firstText ? ParseCountedText(fields, 3) : std::nullopt;
    return m_secondText.has_value();
}

}  // namespace trv
