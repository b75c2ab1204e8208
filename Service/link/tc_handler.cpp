#include "Service/link/tc_handler.h"

#include <utility>

#include "Service/link/crash_dump.h"
#include "Service/link/transport.h"
#include "debuglog/log.h"

namespace trv {
namespace {

#define LOG_DISPATCH(level, ...) LOG_AS("CTcHandler::ParseTcCommand", log::level, __VA_ARGS__)

void PrintTypeAndProfile(const char* prefix, const TcFrame& frame) {
    switch (frame.GetType()) {
    case TcFrame::kControl:
        LOG_TRAFFIC("%s version: %d, Control, CMD: %d", prefix, kTcVersion, frame.Word(0));
        break;
    case TcFrame::kControlResponse:
        LOG_TRAFFIC("%s version: %d, Control Response, CMD: %d, Control Result %d", prefix, kTcVersion,
                    frame.Word(0), frame.Word(1));
        break;
    case TcFrame::kDatagram:
        LOG_TRAFFIC("%s version: %d, Datagram, Protocol: %d, Session %d, SeqNo %d, Length %d", prefix,
                    kTcVersion, frame.Word(0), frame.Word(1), frame.Word(2), frame.Word(3));
        break;
    case TcFrame::kAck:
        LOG_TRAFFIC("%s version: %d, Ack, Protocol: %d, Session %d, SeqNo %d, Length %d", prefix, kTcVersion,
                    frame.Word(0), frame.Word(1), frame.Word(2), frame.Word(3));
        break;
    default:
        LOG_TRAFFIC("%s Unknown type", prefix);
    }
}

}  // namespace

CTcCmdData::CTcCmdData(uint16_t sequence, uint16_t session, ByteView payload, TcOwner& owner)
    : CTcCmd(TcFrame::Datagram(session, sequence, payload), owner) {
    LOG_ALLOCATION("Alloc [%d] @ %X", m_frame.Raw().size(), m_frame.Raw().data());
}

CTcCmdData::~CTcCmdData() {
    LOG_ALLOCATION("Delete [] %X", m_frame.Raw().data());
}

bool CTcCmdData::Parse(const TcFrame& received) const {
    if (received.GetType() != TcFrame::kAck)
        return false;
    LOG_INFO("Protocol: %d, SeqNo: %d, Result: %d", received.Word(0), received.Word(2), received.Word(3));
    return true;
}

bool CTcCmdClose::Parse(const TcFrame& received) const {
    return received.GetType() == TcFrame::kControlResponse && received.Word(0) == kTcCommandClose;
}

void CTcHandler::SetCurrentSender(TcOwner* sender) {
    m_currentSender = sender;
    m_closed = false;
}

ErrorCode CTcHandler::SendTcCommand(CTcCmd& tcCmd) {
    if (m_pendingCmd) {
        LOG_CRITICAL("Tried to send an TC command while command handler was busy");
        return TRV_INTERNAL_ERROR;
    }
    m_pendingCmd = &tcCmd;
    PrintTypeAndProfile("SEND: ", tcCmd.m_frame);
    const bool written = Write(tcCmd.m_frame);
    LOG_TRAFFIC("SEND: DONE");
    return written ? TRV_NO_ERRORS : TRV_AT_ERROR;
}

void CTcHandler::SendAck(const TcFrame& datagram) {
    m_pendingAck = TcFrame::AckFor(datagram, 0);
    PrintTypeAndProfile("SEND ACK: ", *m_pendingAck);
    Write(*m_pendingAck);
}

bool CTcHandler::Write(const TcFrame& frame) {
    if (TP_WriteData(frame.Raw()) == TP_OK)
        return true;
    m_onWriteFailure();
    return false;
}

bool CTcHandler::ReadTcData() {
    uint8_t buffer[4096];
    size_t count = 0;
    TransportResult result = TP_MORE_DATA;
    while (result == TP_MORE_DATA) {
        result = TP_ReadData(buffer, count);
        ParseTcData({buffer, count});
    }
    if (result == TP_DEVICE_NOT_OPEN)
        LOG_ERROR("Device not Open");
    return result != TP_DEVICE_NOT_OPEN;
}

void CTcHandler::ParseTcData(ByteView data) {
    while (!m_closed && !data.empty()) {
        if (const auto frame = m_reader.Next(data))
            ParseTcCommand(*frame);
    }
    // What the module had to report while the channel was open comes straight after the last frame.
    m_atHandler.ParseAtData(AsText(data));
}

void CTcHandler::ParseTcCommand(const TcFrame& frame) {
    PrintTypeAndProfile("RECV: ", frame);
    if (!m_moduleState.IsEchoEnabled())
        m_responseExpected = m_pendingCmd != nullptr;
    else if (!m_responseExpected && TakeEcho(frame))
        return;

    if (m_responseExpected)
        TakeResponse(frame);
    else
        TakeUnsolicited(frame);
}

bool CTcHandler::TakeEcho(const TcFrame& frame) {
    if (m_pendingCmd && frame == m_pendingCmd->m_frame) {
        LOG_DISPATCH(kTrace, "TC Echo received");
        m_responseExpected = true;
        return true;
    }
    if (!m_pendingCmd && frame == m_pendingAck) {
        LOG_DISPATCH(kTrace, "TV Ack Echo received");
        m_pendingAck.reset();
        return true;
    }
    return false;
}

void CTcHandler::TakeResponse(const TcFrame& frame) {
    bool answered = true;
    const bool survived = Guarded([&] {
        answered = m_pendingCmd->Parse(frame);
        if (answered)
            m_pendingCmd->m_owner.TcResult();
    });
    if (!survived)
        LOG_DISPATCH(kCritical, "Current Command has been deleted outside Parser");
    if (!answered)
        return;
    m_closed = frame.GetType() == TcFrame::kControlResponse;
    m_pendingCmd = nullptr;
    m_responseExpected = false;
}

void CTcHandler::TakeUnsolicited(const TcFrame& frame) {
    const bool offered = m_currentSender && frame.GetType() == TcFrame::kDatagram;
    bool accepted = false;
    if (offered && !Guarded([&] { accepted = m_currentSender->TcUnsolicited(frame); }))
        LOG_DISPATCH(kCritical, "Failed to parse Unsolicited TC command");
    else if (accepted)
        SendAck(frame);
    else
        LOG_DISPATCH(kWarning, "Unhandled TC data");
}

void CTcHandler::Reset() {
    LOG_INFO("TC Handler Reset.");
    m_reader = {};
    m_pendingCmd = nullptr;
    m_pendingAck.reset();
    m_responseExpected = false;
    SetCurrentSender(nullptr);
}

}  // namespace trv
