#include "Service/link/at_cmd.h"

#include "Service/link/at_text.h"
#include "debuglog/log.h"
#include "platform/text.h"

namespace trv {
namespace {

constexpr std::string_view kCmeError = "+CME ERROR:";
constexpr std::string_view kCmsError = "+CMS ERROR:";

}  // namespace

bool CAtCmd::IsFinalResult(std::string_view line) {
    return line.starts_with("OK") || line.starts_with("ERROR") || line.starts_with(kCmeError) ||
           line.starts_with(kCmsError);
}

bool CAtCmd::ParseResultCode(std::string_view line) {
    if (!IsFinalResult(line))
        return false;

    m_nAtErrorCode = line.starts_with("OK") ? TRV_NO_ERRORS : TRV_AT_ERROR;
    if (AtMatchPrefix(line, kCmeError)) {
        if (const auto number = AtParseInt(line))
            m_nAtErrorCode = CmeError(*number);
        else
            LOG_ERROR("Error parsing CME error");
    } else if (AtMatchPrefix(line, kCmsError)) {
        if (const auto number = AtParseInt(line))
            m_nAtErrorCode = CmsError(*number);
        else
            LOG_ERROR("Error parsing CMS error");
    }

    if (!m_parseOk) {
        LOG_INFO("Parsing has failed => Setting AT Error, was %d", m_nAtErrorCode);
        m_nAtErrorCode = TRV_AT_ERROR;
    }
    return true;
}

AtParseResult CAtCmd::TakeLine(std::string_view line, ModuleModel& module) {
    const AtParseResult result = ParseResultCode(line) ? OnFinalResult(module) : Parse(line, module);
    if (result == AT_PARSE_FAILED)
        m_nAtErrorCode = TRV_AT_ERROR;
    if (m_owner && (result == AT_PARSE_DONE || result == AT_PARSE_FAILED))
        m_owner->AtResult(*this);
    return result;
}

AtParseResult CAtCmd::Parse(std::string_view line, ModuleModel&) {
    if (m_expectPrompt && line == kAtPrompt)
        return AT_PARSE_DONE;
    LOG_ERROR("Error parsing result code");
    return AT_PARSE_MORE;
}

bool CAtCmd::TakeHeader(const char* parser, std::string_view& line) const {
    const bool found = AtMatchPrefix(line, m_prefix);
    if (found)
        LOG_AS(parser, log::kInfo, "Found specified AT response header");
    else
        LOG_AS(parser, log::kWarning, "Failed to find specified AT response header");
    return found;
}

bool CAtCmd::AsksFor(std::string_view line) const {
    if (!m_prefix.empty())
        return line.starts_with(m_prefix);
    // "AT+CREG?" and "AT+CREG=?" ask for a "+CREG:" line; "AT+CREG=2" only switches the reports on.
    const std::string name{line.substr(0, line.find(':'))};
    return FindNoCase(m_command, name + "?") != line.npos || FindNoCase(m_command, name + "=?") != line.npos;
}

}  // namespace trv
