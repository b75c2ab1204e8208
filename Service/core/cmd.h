#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Service/core/cmd_kind.h"
#include "Service/link/at_cmd.h"
#include "debuglog/log.h"
#include "platform/event.h"
#include "protocol/packet.h"
#include "protocol/payload.h"

namespace trv {

class CAtHandler;
class CCmdHandler;
class CDataCache;
class CModuleState;
class CModuleUpgrade;
class CTcHandler;

/// Sends a packet to the client that its header names, or to all of them.
using PacketSink = std::function<void(const CommandPacket&)>;

/// What a command works with. It is the same for every step of every command.
struct CommandContext {
    PacketSink respond;
    CAtHandler& atHandler;
    CTcHandler& tcHandler;
    CModuleUpgrade& moduleUpgrade;
    CDataCache& dataCache;
    CModuleState& moduleState;
    CCmdHandler& cmdHandler;
    /// Set when the service stops; a step that waits should wait on this.
    os::Event& stopping;
};

enum CmdProcessResult {
    CMD_PENDING = 0,              ///< Step again when the module has said something, or after 1000 ms.
    CMD_PENDING_SHORT_DELAY = 1,  ///< The same, or after 250 ms.
    CMD_COMPLETED = 2,
    CMD_FAILED = 3,
    CMD_FAILED_CRITICAL = 4,  ///< The port is closed and the module searched for again.
};

/// The longest that one of the service's own commands may take: reading a whole SIM phonebook. No command,
/// whatever its client asks for, holds the module for longer.
constexpr uint32_t kLongestCommandTimeoutMs = 300000;

/// The level-2 trace of commands and AT commands, under the name of the function that made them.
void TraceAllocation(const char* function, size_t size, const void* address, int component = log::kCore);

/// Work for the module: a client's request, or something that the service does by itself. Commands run one at
/// a time, in steps, on the core thread.
///
/// Most override just two functions: SetupCmd() checks the request and adds the AT commands to the list, and
/// Finish() looks at their results and answers. The base class sends the list in between.
class CCmd : public AtCmdOwner {
public:
    /// A client's request.
    explicit CCmd(const CommandPacket& request) : m_request(request), m_answerOwed(true) {}
    /// An internal command, which never answers. It may borrow the id and payload of a request.
    explicit CCmd(uint32_t cmdId = 0, Bytes payload = {})
        : m_request{.CmdId = cmdId, .payload = std::move(payload)} {}
    ~CCmd() override;

    /// Which command this is: what the queue is searched for, and the name in the log.
    virtual const CmdKind& Kind() const { return kind::kCmd; }
    const char* GetName() const { return Kind().name; }

    /// One step, or the end of a command that was aborted.
    CmdProcessResult Step(CommandContext& context) { return m_aborted ? OnAborted(context) : Process(context); }
    /// From any thread. The next step ends the command.
    void Abort();
    uint32_t CmdId() const { return m_request.CmdId; }
    /// The connection that asked for it, or 0 for an internal command.
    uint32_t ClientId() const { return m_internal ? 0 : m_request.ClientId; }
    uint32_t TimeoutMs() const { return m_timeoutMs; }
    /// What the command keeps of its request's payload.
    ByteView Payload() const { return m_request.payload; }

    /// Moves on to the next AT command of the list.
    void AtResult(CAtCmd& atCmd) override;

protected:
    /// Runs SetupCmd(), the AT list and Finish().
    virtual CmdProcessResult Process(CommandContext& context);
    /// Anything but CMD_PENDING ends the command here.
    virtual CmdProcessResult SetupCmd(CommandContext&) { return CMD_PENDING; }
    /// Before each AT command of the list is sent. It may call SkipAtCmd(); anything but CMD_PENDING ends the
    /// command.
    virtual CmdProcessResult BeforeAtCmd(CommandContext&, size_t /*index*/) { return CMD_PENDING; }
    /// Every AT command of the list has been answered. To go on, add more and return CMD_PENDING; while it
    /// stays pending, this is called again at every step that has nothing to send.
    virtual CmdProcessResult Finish(CommandContext&) { return CMD_COMPLETED; }
    /// Fails the command without an answer.
    virtual CmdProcessResult OnAborted(CommandContext& context);
    /// Whether the log tells of each answered AT command of the list. A command whose answers tell nothing
    /// beyond its own lines, or that logs them its own way, says no.
    virtual bool LogsAtResults() const { return true; }
    /// What the log adds to its line on each answered AT command of the list.
    virtual std::string AtResultNote(const CAtCmd&) const { return {}; }
    /// The level of that line.
    virtual int AtResultLevel() const;

    /// Appends an AT command to the list. It lives as long as this command.
    template <class AtCmd = CAtCmd, class... Args>
    AtCmd& AddAtCmdToList(Args&&... arguments) {
        auto atCmd = std::make_unique<AtCmd>(std::forward<Args>(arguments)...);
        AtCmd& added = *atCmd;
        Adopt(std::move(atCmd), sizeof(AtCmd));
        return added;
    }
    CAtCmd& GetAtCmd(size_t index) const { return *m_atList.at(index); }
    size_t AtCount() const { return m_atList.size(); }
    bool IsAtCmdOk(size_t index) const { return GetAtCmd(index).IsOk(); }
    /// The result of the first AT command of the list that failed.
    ErrorCode FirstAtError() const;
    /// The index of the AT command that is being answered, or else of the next to be sent.
    size_t AtIndex() const { return m_atIndex; }
    /// Makes this the next AT command to be sent.
    void ContinueAtListFrom(size_t index) { m_atIndex = index; }
    void SkipAtCmd() { ++m_atIndex; }

    /// Answers the client, if there is one and it has had no answer yet. Returns CMD_COMPLETED.
    CmdProcessResult Respond(CommandContext& context, ErrorCode result, Bytes payload = {});
    /// The same, returning CMD_FAILED.
    CmdProcessResult Fail(CommandContext& context, ErrorCode result, Bytes payload = {});

    bool IsInternal() const { return m_internal; }
    bool IsAborted() const { return m_aborted; }

    const CommandPacket m_request;
    /// From the first step. A command that takes longer restarts the link to the module.
    uint32_t m_timeoutMs = 120000;

private:
    void Adopt(std::unique_ptr<CAtCmd> atCmd, size_t size);

    bool m_answerOwed = false;
    const bool m_internal = !m_answerOwed;
    std::atomic<bool> m_aborted{false};
    bool m_started = false;
    bool m_awaitingAnswer = false;
    size_t m_atIndex = 0;
    std::vector<std::unique_ptr<CAtCmd>> m_atList;
};

using CmdPtr = std::unique_ptr<CCmd>;

template <class Cmd, class... Args>
std::unique_ptr<Cmd> MakeCommand(Args&&... arguments) {
    auto command = std::make_unique<Cmd>(std::forward<Args>(arguments)...);
    TraceAllocation(command->GetName(), sizeof(Cmd), command.get());
    return command;
}

}  // namespace trv
