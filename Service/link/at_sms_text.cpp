#include "Service/link/at_sms_text.h"

#include <algorithm>
#include <span>

#include "Service/link/at_text.h"
#include "debuglog/log.h"
#include "platform/text.h"

namespace trv {
namespace {

constexpr size_t kTextCapacity = 100;

/// Stops at the first that is missing.
bool ParseInts(std::string_view fields, std::span<int32_t> values) {
    for (int32_t& value : values) {
        const auto number = AtParseInt(fields);
        if (!number)
            return false;
        value = *number;
    }
    return true;
}

/// Four digits for each of the announced units, NULs included, as far as the digits came. A character that is
/// no digit, and a digit that is missing from the last unit, count as 0.
std::u16string DecodeText(std::string_view hex, size_t units) {
    std::u16string text(std::min(units, (hex.size() + 3) / 4), u'\0');
    for (size_t i = 0; i < 4 * text.size(); ++i) {
        const int digit = i < hex.size() ? std::max(HexDigitValue(hex[i]), 0) : 0;
        text[i / 4] = static_cast<char16_t>(text[i / 4] << 4 | digit);
    }
    return text;
}

}  // namespace

CAtCmdGetMsg::CAtCmdGetMsg(int32_t index, std::vector<CSmsMessage>& list)
    : CAtCmd(Format("AT*ESMSREAD=%d\r\n", index), "*ESMSREAD:"), m_list(list) {}

AtParseResult CAtCmdGetMsg::Parse(std::string_view line, ModuleModel&) {
    if (m_lineCount == 0 && !AtMatchPrefix(line, m_prefix)) {
        LOG_ERROR("Rejecting message");
        return AT_PARSE_MORE;
    }
    switch (m_lineCount++) {
    case 0:
        LOG_INFO("Found AT response header");
        m_message.indexWord = AtParseInt(line).value_or(0);
        break;
    case 1:
        ParseSenderLine(line);
        break;
    case 2:
        m_hexLength = std::max(AtParseInt(line).value_or(0), 0);
        AtMatchPrefix(line, ",");
        [[fallthrough]];
    default:
        m_hexText += line.substr(0, m_hexLength - m_hexText.size());
    }
    return AT_PARSE_MORE;
}

void CAtCmdGetMsg::ParseSenderLine(std::string_view line) {
    m_message.sender = AtParseQuotedString(line, kTextCapacity).value_or("");
    int32_t valueB = 0;  // Clients are not told it.
    for (int32_t* field : {&m_message.valueA, &valueB, &m_message.replyPath, &m_message.messageClass,
                           &m_message.simStorage, &m_message.status})
        *field = AtParseInt(line).value_or(*field);
}

AtParseResult CAtCmdGetMsg::OnFinalResult(ModuleModel&) {
    if (IsOk() && m_lineCount > 0) {
        m_message.text = DecodeText(m_hexText, m_hexLength / 4);
        m_list.push_back(std::move(m_message));
    }
    return AT_PARSE_DONE;
}

AtParseResult CAtCmdGetAllMsg::Parse(std::string_view line, ModuleModel&) {
    if (m_messageCount) {
        if (const auto index = AtParseInt(line); index && std::ssize(m_indexes) < *m_messageCount)
            m_indexes.push_back(*index);
    } else if (AtMatchPrefix(line, m_prefix)) {
        LOG_INFO("Found AT response header");
        m_messageCount = AtParseInt(line).value_or(0);
    } else {
        LOG_ERROR("Rejecting message");
    }
    return AT_PARSE_MORE;
}

AtParseResult CAtCmdGetAllMsg::OnFinalResult(ModuleModel&) {
    if (IsOk()) {
        LOG_INFO("Adding %d read commands to AT list", m_indexes.size());
        std::ranges::for_each(m_indexes, m_addRead);
    }
    return AT_PARSE_DONE;
}

AtParseResult CAtCmdGetStorageStatusMsg::Parse(std::string_view line, ModuleModel&) {
    if (TakeHeader("CAtCmdGetStorageStatusMsg::Parse", line) && !ParseInts(line, m_storeValues))
        LOG_ERROR("Parse error on *ESMSSTORE");
    return AT_PARSE_MORE;
}

AtParseResult CAtCmdGetConfig::Parse(std::string_view line, ModuleModel&) {
    if (!TakeHeader("CAtCmdGetConfig::Parse", line))
        return AT_PARSE_MORE;
    const auto text = AtParseQuotedString(line, kTextCapacity);
    if (!text) {
        LOG_ERROR("Failed to Parse string");
        return MarkMalformed();
    }
    m_configText = *text;
    if (ParseInts(line, m_configValues))
        return AT_PARSE_MORE;
    LOG_ERROR("Failed to Parse Int");
    return MarkMalformed();
}

}  // namespace trv
