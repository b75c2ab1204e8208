#include "Service/core/cmd.h"

#include <utility>

#include "Service/link/at_handler.h"
#include "Service/link/at_text.h"
#include "debuglog/log.h"

namespace trv {

void TraceAllocation(const char* function, size_t size, const void* address, int component) {
    if (log::g_entry.load(std::memory_order_relaxed))
        log::Write(log::kAllocation, component, function, "Alloc %d @ %X", size, address);
}

// Whoever deletes the command traces that; its AT commands are its own.
CCmd::~CCmd() {
    for (const auto& atCmd : m_atList)
        LOG_ALLOCATION("Delete %X", atCmd.get());
}

void CCmd::Abort() {
    constexpr int kLogComponent = log::kQueue;
    LOG_WARNING("Abort flag set for %s", GetName());
    m_aborted = true;
}

CmdProcessResult CCmd::OnAborted(CommandContext&) {
    LOG_AS(Format("%s::Process", GetName()).c_str(), log::kWarning, "Command aborted!");
    return CMD_FAILED;
}

CmdProcessResult CCmd::Process(CommandContext& context) {
    CmdProcessResult result = std::exchange(m_started, true) ? CMD_PENDING : SetupCmd(context);
    while (result == CMD_PENDING && !m_awaitingAnswer) {
        if (const size_t index = m_atIndex; index < m_atList.size()) {
            result = BeforeAtCmd(context, index);
            if (result == CMD_PENDING && m_atIndex == index) {
                // A write that fails aborts this command through the core.
                m_awaitingAnswer = true;
                context.atHandler.SendAtCommand(*m_atList[index]);
            }
        } else {
            result = Finish(context);
            if (m_atIndex >= m_atList.size())
                break;
        }
    }
    return result;
}

void CCmd::AtResult(CAtCmd& atCmd) {
    const ErrorCode result = atCmd.m_nAtErrorCode;
    if (LogsAtResults())
        LOG_AS(Format("%s::AtResult", GetName()).c_str(), AtResultLevel(),
               "Got result from Cmd: %s. Result = %d %s%s", atCmd.m_isData ? "" : AtTraceForm(atCmd.m_command),
               ModuleErrorNumber(result), IsModuleError(result) ? "(CME)" : "", AtResultNote(atCmd).c_str());
    m_awaitingAnswer = false;
    ++m_atIndex;
}

int CCmd::AtResultLevel() const {
    return log::kInfo;
}

void CCmd::Adopt(std::unique_ptr<CAtCmd> atCmd, size_t size) {
    TraceAllocation("CCmd::AddAtCmdToList", size, atCmd.get());
    atCmd->m_owner = this;
    m_atList.push_back(std::move(atCmd));
}

ErrorCode CCmd::FirstAtError() const {
    for (const auto& atCmd : m_atList) {
        if (!atCmd->IsOk())
            return atCmd->m_nAtErrorCode;
    }
    return TRV_NO_ERRORS;
}

CmdProcessResult CCmd::Respond(CommandContext& context, ErrorCode result, Bytes payload) {
    if (std::exchange(m_answerOwed, false))
        context.respond(m_request.Response(result, std::move(payload)));
    return CMD_COMPLETED;
}

CmdProcessResult CCmd::Fail(CommandContext& context, ErrorCode result, Bytes payload) {
    Respond(context, result, std::move(payload));
    return CMD_FAILED;
}

}  // namespace trv
