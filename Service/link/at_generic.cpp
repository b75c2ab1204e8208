#include "Service/link/at_generic.h"

#include <utility>

#include "Service/link/at_text.h"
#include "debuglog/log.h"

namespace trv {
namespace {

constexpr int kReadBinary = 176;
constexpr int kUpdateBinary = 214;

std::string ReadSimText(SimFile file, int32_t length) {
    return Format("AT+CRSM=%d,%d,%d,%d,%d\r\n", kReadBinary, file, 0, 0, length);
}

}  // namespace

AtParseResult CAtCmdString::Parse(std::string_view line, ModuleModel&) {
    // Once a multi-line answer has begun, a line without the prefix continues it.
    if (!AtMatchPrefix(line, m_prefix) && m_answerList.empty()) {
        LOG_ERROR("Failed to find specified AT response header");
        return MarkMalformed();
    }
    if (m_multiLine) {
        m_answerList.emplace_back(line);
        return AT_PARSE_MORE;
    }
    if (m_answer)
        LOG_ERROR("More than one string received from %s", AtTraceForm(m_command));
    m_answer = line;
    return AT_PARSE_MORE;
}

AtParseResult CAtCmdInt::Parse(std::string_view line, ModuleModel& module) {
    CAtCmdString::Parse(line, module);
    if (!m_answer)
        return AT_PARSE_MORE;
    std::string_view cursor = *m_answer;
    const auto value = AtParseInt(cursor);
    if (!value) {
        LOG_ERROR("Failed to Parse Int");
        return MarkMalformed();
    }
    m_value = *value;
    return AT_PARSE_MORE;
}

AtParseResult CAtCmdEcho::OnFinalResult(ModuleModel& module) {
    if (IsOk())
        m_echoOn ? module.SetEchoEnabled() : module.SetEchoDisabled();
    return AT_PARSE_DONE;
}

AtParseResult CAtCmdSendPDU::Parse(std::string_view line, ModuleModel& module) {
    if (m_prefix.empty())
        return CAtCmdString::Parse(line, module);
    if (line.starts_with(m_prefix))
        return AT_PARSE_DONE;
    LOG_WARNING("Failed to find specified AT response header");
    return MarkMalformed();
}

AtParseResult CAtCmdBinary::Parse(std::string_view line, ModuleModel& module) {
    return m_prefix.empty() ? AT_PARSE_MORE : CAtCmdSendPDU::Parse(line, module);
}

AtParseResult CAtCmdSendString::Parse(std::string_view line, ModuleModel&) {
    if (m_prefix.empty())
        return AT_PARSE_MORE;
    if (!TakeHeader("CAtCmdSendString::Parse", line))
        return AT_PARSE_MORE;
    const auto value = AtParseInt(line);
    if (!value) {
        LOG_ERROR("Failed to Parse Int");
        return MarkMalformed();
    }
    m_value = *value;
    return AT_PARSE_MORE;
}

CAtCmdReadSimMem::CAtCmdReadSimMem(SimFile file, int32_t length)
    : CAtCmdString(ReadSimText(file, length)), m_fileId(file) {}

AtParseResult CAtCmdReadSimMem::Parse(std::string_view line, ModuleModel&) {
    // Status 103 is "wrong length", and names the right one.
    if (AtMatchPrefix(line, "+CRSM: 103,")) {
        if (const auto length = AtParseInt(line)) {
            LOG_INFO("Wrong lenght in AT command, retry with len %d", *length);
            m_command = ReadSimText(m_fileId, *length);
            m_retry = true;
            return AT_PARSE_MORE;
        }
    } else if (AtMatchPrefix(line, "+CRSM: 144,0,")) {
        if (m_answer)
            LOG_ERROR("String already parsed");
        if (auto content = AtParseQuotedString(line)) {
            m_answer = std::move(content);
            return AT_PARSE_MORE;
        }
    } else {
        LOG_WARNING("CRSM didn't return OK");
        return MarkMalformed();
    }
    LOG_ERROR("Parse of CRSM string failed");
    m_answer = "";
    return MarkMalformed();
}

AtParseResult CAtCmdReadSimMem::OnFinalResult(ModuleModel&) {
    if (!std::exchange(m_retry, false))
        return AT_PARSE_DONE;
    m_parseOk = true;
    return m_retriesLeft-- > 0 ? AT_PARSE_RESEND : AT_PARSE_FAILED;
}

CAtCmdWriteSimMem::CAtCmdWriteSimMem(SimFile file, std::string_view hexData)
    : CAtCmd(Format("AT+CRSM=%d,%d,%d,%d,%d,\"%s\"\r\n", kUpdateBinary, file, 0, 0, hexData.size() / 2,
                    hexData)) {}

AtParseResult CAtCmdWriteSimMem::Parse(std::string_view line, ModuleModel&) {
    if (line.starts_with("+CRSM: 144,0"))
        return AT_PARSE_MORE;
    LOG_WARNING("CRSM didn't return OK");
    return MarkMalformed();
}

}  // namespace trv
