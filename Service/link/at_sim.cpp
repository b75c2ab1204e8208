#include "Service/link/at_sim.h"

#include "Service/link/at_text.h"
#include "debuglog/log.h"
#include "protocol/sim_errors.h"

namespace trv {
namespace {

struct LockAnswer {
    std::string_view text;
    SimLockState state;
};
// The second PIN guards nothing that the service needs.
constexpr LockAnswer kLockAnswers[] = {
    {"READY", SIM_READY},           {"SIM PIN", SIM_PIN},
    {"SIM PUK", SIM_PUK},           {"SIM PIN2", SIM_READY},
    {"SIM PUK2", SIM_READY},        {"PH-SIM PIN", SIM_PH_SIM_PIN},
    {"PH-NET PIN", SIM_PH_NET_PIN}, {"PH-NETSUB PIN", SIM_PH_NETSUB_PIN},
    {"PH-SP PIN", SIM_PH_SP_PIN},   {"PH-CORP PIN", SIM_PH_CORP_PIN},
    {"PH-ESL PIN", SIM_PH_ESL_PIN}, {"BLOCKED", SIM_BLOCKED},
};

SimLockState StateOfAnswer(const std::optional<std::string>& text) {
    for (const LockAnswer& answer : kLockAnswers) {
        if (answer.text == text)
            return answer.state;
    }
    return SIM_UNKNOWN;
}

/// Whatever its kind, the module's error is taken by its number.
SimLockState StateOfError(ErrorCode error) {
    const SimError* known = FindSimError(IsModuleError(error) ? CmeError(ModuleErrorNumber(error)) : error);
    return known ? known->whenQueried : SIM_UNKNOWN;
}

}  // namespace

AtParseResult CAtCmdSysGetSimLock::OnFinalResult(ModuleModel& module) {
    const SimLockState state = IsOk() ? StateOfAnswer(m_answer) : StateOfError(m_nAtErrorCode);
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
