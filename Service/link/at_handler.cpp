#include "Service/link/at_handler.h"

#include <utility>

#include "Service/link/at_text.h"
#include "Service/link/crash_dump.h"
#include "Service/link/transport.h"
#include "debuglog/log.h"

namespace trv {

ErrorCode CAtHandler::SendAtCommand(CAtCmd& atCmd) {
    if (m_pendingCmd) {
        LOG_CRITICAL("Tried to send an AT command while command handler was busy");
        return TRV_INTERNAL_ERROR;
    }
    // What has arrived by now cannot be this command's answer.
    ReadAtData();
    // Nor is a line that a report announced before this command was sent.
    m_sentAfterLine = true;

    m_pendingCmd = &atCmd;
    if (atCmd.m_isData)
        LOG_TRAFFIC("SEND: %d bytes", atCmd.m_command.size());
    else
        LOG_TRAFFIC("SEND: %s", AtTraceForm(atCmd.m_command));
    if (TP_WriteData(AsBytes(atCmd.m_command)) == TP_OK)
        return TRV_NO_ERRORS;
    m_onWriteFailure();
    return TRV_AT_ERROR;
}

int CAtHandler::ReadAtData() {
    int total = 0;
    for (TransportResult result = TP_MORE_DATA; result == TP_MORE_DATA;) {
        uint8_t buffer[kMaxLine];
        size_t count = 0;
        result = TP_ReadData(buffer, count);
        if (result == TP_DEVICE_NOT_OPEN) {
            LOG_ERROR("Device not Open");
            return -1;
        }
        ParseAtData(AsText({buffer, count}));
        total += static_cast<int>(count);
    }
    // Only now, so that nothing received earlier is taken for the answer to the new text.
    if (CAtCmd* again = std::exchange(m_resendCmd, nullptr))
        SendAtCommand(*again);
    return total;
}

void CAtHandler::ParseAtData(std::string_view data) {
    constexpr char kCaller[] = "CAtHandler::ReadAtData";
    for (size_t left = data.size(); const char c : data) {
        --left;
        const bool lineEnd = c == '\r' || c == '\n';
        if (c == '\0')
            LOG_AS(kCaller, log::kWarning, "EOL found in AT Data string");
        else if (!lineEnd && m_line.size() < kMaxLine)
            m_line += c;

        if (lineEnd ? !m_line.empty() : m_line == kAtPrompt && m_pendingCmd && m_pendingCmd->m_expectPrompt) {
            LOG_AS(kCaller, log::kTrace, "nBuffSizeLeft = %d", left);
            ParseAtLine(std::exchange(m_line, {}));
        }
    }
    if (!data.empty() && !m_line.empty())
        LOG_AS(kCaller, log::kTrace, "No end of line or \"> \" found, jump out of loop and read more");
}

bool CAtHandler::BelongsToPendingCommand(std::string_view line, bool announced) const {
    if (!m_pendingCmd || !(m_echoReceived || m_echoInDoubt))
        return false;
    if (CAtCmd::IsFinalResult(line) || line == kAtPrompt)
        return true;
    if (m_unsolicited.IsReport(line))
        return m_pendingCmd->AsksFor(line);
    // A report that announces a line sends it right behind itself: any later line is the answer's.
    return line.starts_with('+') || line.starts_with('*') || !announced;
}

void CAtHandler::ParseAtLine(std::string_view line) {
    const bool announced = std::exchange(m_nextLineAnnounced, false);
    const bool sentBefore = std::exchange(m_sentAfterLine, false);
    if (line.size() >= kMaxLine)
        LOG_WARNING("Received AT Line with more than %d chars", kMaxLine);
    else if (m_pendingCmd && m_pendingCmd->m_isData && m_pendingCmd->m_command.starts_with(line))
        LOG_TRAFFIC("RECV: %d bytes", line.size());  // The echo of data shows no more than its sending did.
    else
        LOG_TRAFFIC("RECV: %s", AtTraceForm(line));

    if (line.starts_with("AT"))
        m_echoInDoubt = false;
    if (m_pendingCmd && !m_echoReceived) {
        const bool echoes = m_moduleState.IsEchoEnabled() && !m_pendingCmd->m_isData;
        m_echoReceived = !echoes || m_pendingCmd->m_command.starts_with(line);
        if (echoes && m_echoReceived) {
            LOG_TRACE("AT Echo received");
            return;
        }
    }

    if (!BelongsToPendingCommand(line, announced && !sentBefore)) {
        bool handled = false;
        if (!Guarded([&] { handled = m_unsolicited.ParseForUnsolicitedAt(line, announced); }))
            LOG_CRITICAL("Failed to parse Unsolicited AT command");
        else if (!handled)
            LOG_WARNING("Unhandled AT data");
        m_nextLineAnnounced = m_unsolicited.AnnouncedNextLine();
        return;
    }

    AtParseResult result = AT_PARSE_FAILED;
    if (!Guarded([&] { result = m_pendingCmd->TakeLine(line, m_moduleState); }))
        LOG_CRITICAL("Current Command has been deleted outside Parser");
    if (result == AT_PARSE_MORE)
        return;
    m_resendCmd = result == AT_PARSE_RESEND ? m_pendingCmd : nullptr;
    m_pendingCmd = nullptr;
    m_echoReceived = false;
}

void CAtHandler::Reset() {
    LOG_INFO("AT Handler Reset.");
    m_pendingCmd = m_resendCmd = nullptr;
    m_echoReceived = false;
}

void CAtHandler::ResetForNewPort() {
    if (IsBusy())
        Reset();
    m_line.clear();
    m_nextLineAnnounced = false;
    m_moduleState.SetEchoEnabled();
    m_echoInDoubt = true;
}

}  // namespace trv
