#pragma once

#include <functional>

#include "Service/link/at_cmd.h"
#include "platform/bytes.h"

namespace trv {

/// Sends one AT command at a time, cuts what the module sends into lines, and gives each line either to the
/// pending command or to the unsolicited parser. Core thread only.
class CAtHandler {
public:
    /// Of a longer line only the start is passed on.
    static constexpr size_t kMaxLine = 2048;

    CAtHandler(ModuleModel& module, UnsolicitedParser& unsolicited, std::function<void()> onWriteFailure)
        : m_moduleState(module), m_unsolicited(unsolicited), m_onWriteFailure(std::move(onWriteFailure)) {}

    /// Returns once the bytes are written. The command must live until its answer is complete or Reset().
    ErrorCode SendAtCommand(CAtCmd& atCmd);
    bool IsBusy() const { return m_pendingCmd || m_resendCmd; }

    /// Takes all that the transport holds. Returns the count of bytes, or -1 when the port is not open.
    int ReadAtData();
    /// Takes bytes from the module, however they are cut.
    void ParseAtData(std::string_view data);

    /// Forgets the pending command.
    void Reset();
    /// Also forgets the unfinished line and the echo setting, which belonged to a port that has been closed.
    void ResetForNewPort();

private:
    void ParseAtLine(std::string_view line);
    /// `announced`: the line before it was a report that announced a line.
    bool BelongsToPendingCommand(std::string_view line, bool announced) const;

    ModuleModel& m_moduleState;
    UnsolicitedParser& m_unsolicited;
    std::function<void()> m_onWriteFailure;

    CAtCmd* m_pendingCmd = nullptr;
    CAtCmd* m_resendCmd = nullptr;
    bool m_echoReceived = false;
    /// The module on a new port may have been left with its echo off, and the command that switches it on is
    /// not the first. So answers count without an echo until the module has been seen to give one.
    bool m_echoInDoubt = false;
    /// The unsolicited parser took the last line, and the next one is what it announced.
    bool m_nextLineAnnounced = false;
    /// A command was sent after the last line: a line announced before it is no longer taken from its answer.
    bool m_sentAfterLine = false;
    std::string m_line;
};

}  // namespace trv
