#include "Service/link/at_sim.h"

#include "Service/link/at_text.h"
#include "debuglog/log.h"

namespace trv {
namespace {

struct LockAnswer {
    ErrorCode result;
    std::string_view text;
    SimLockState state;
};
// The second PIN guards nothing that the service needs.
constexpr LockAnswer kLockAnswers[] = {
    {TRV_NO_ERRORS, "READY", SIM_READY},
    {TRV_NO_ERRORS, "SIM PIN", SIM_PIN},
    {TRV_NO_ERRORS, "SIM PUK", SIM_PUK},
    {TRV_NO_ERRORS, "SIM PIN2", SIM_READY},
    {TRV_NO_ERRORS, "SIM PUK2", SIM_READY},
    {TRV_NO_ERRORS, "PH-SIM PIN", SIM_PH_SIM_PIN},
    {TRV_NO_ERRORS, "PH-NET PIN", SIM_PH_NET_PIN},
    {TRV_NO_ERRORS, "PH-NETSUB PIN", SIM_PH_NETSUB_PIN},
    {TRV_NO_ERRORS, "PH-SP PIN", SIM_PH_SP_PIN},
    {TRV_NO_ERRORS, "PH-CORP PIN", SIM_PH_CORP_PIN},
    {TRV_NO_ERRORS, "PH-ESL PIN", SIM_PH_ESL_PIN},
    {TRV_NO_ERRORS, "BLOCKED", SIM_BLOCKED},
    {CmeError(10), "", SIM_NOT_INSERTED},
    {CmeError(13), "", SIM_FAILURE},
    {CmeError(14), "", SIM_BUSY},
    {CmeError(15), "", SIM_WRONG},
};

}  // namespace

AtParseResult CAtCmdSysGetSimLock::OnFinalResult(ModuleModel& module) {
    const ErrorCode result =
        IsModuleError(m_nAtErrorCode) ? CmeError(ModuleErrorNumber(m_nAtErrorCode)) : m_nAtErrorCode;
    SimLockState state = SIM_UNKNOWN;
    for (const LockAnswer& answer : kLockAnswers) {
        if (answer.result == result && (!IsOk() || answer.text == m_answer))
            state = answer.state;
    }
    m_value = state;
    module.UpdateCPIN(state);
    return AT_PARSE_DONE;
}

AtParseResult CAtCmdPinInformation::Parse(std::string_view line, ModuleModel&) {
    constexpr const char* kNames[] = {
        "PIN", "PUK", "PIN2", "PUK2", "Network", "Network subset", "Service provider", "Corporate control"};
    if (!AtMatchPrefix(line, m_prefix)) {
        LOG_ERROR("Parse of *EPIN failed");
        return MarkMalformed();
    }
    const size_t count = AtParseInts(line, m_attempts);
    if (count < Esl) {
        LOG_ERROR("Failed reading remaining %s attempts", kNames[count]);
        return MarkMalformed();
    }
    if (count == Esl)
        LOG_WARNING("Failed reading remaining esl attempts");
    return AT_PARSE_MORE;
}

AtParseResult CAtCmdSMSServiceCenter::Parse(std::string_view line, ModuleModel&) {
    if (!TakeHeader("CAtCmdSMSServiceCenter::Parse", line))
        return AT_PARSE_MORE;
    m_answer = AtParseQuotedString(line);
    if (!m_answer)
        LOG_ERROR("Parse error on %s", m_prefix);
    return AT_PARSE_MORE;
}

}  // namespace trv
