#pragma once

#include "Service/link/at_handler.h"
#include "Service/link/tc_frame.h"

namespace trv {

/// The command that holds the transparent channel. No frame can be sent from inside these calls.
class TcOwner {
public:
    virtual ~TcOwner() = default;
    /// The response to the frame that it sent has come.
    virtual void TcResult() = 0;
    /// A datagram that the module sent on its own. True has it acknowledged.
    virtual bool TcUnsolicited(const TcFrame& datagram) = 0;
};

/// A frame to send, and how to know its response.
class CTcCmd {
public:
    CTcCmd(TcFrame frame, TcOwner& owner) : m_frame(std::move(frame)), m_owner(owner) {}
    virtual ~CTcCmd() = default;

    /// Whether this is the response.
    virtual bool Parse(const TcFrame& received) const = 0;

    const TcFrame m_frame;
    TcOwner& m_owner;
};

class CTcCmdData final : public CTcCmd {
public:
    CTcCmdData(uint16_t sequence, uint16_t session, ByteView payload, TcOwner& owner);
    ~CTcCmdData() override;
    bool Parse(const TcFrame& received) const override;
};

class CTcCmdClose final : public CTcCmd {
public:
    explicit CTcCmdClose(TcOwner& owner) : CTcCmd(TcFrame::Close(), owner) {}
    bool Parse(const TcFrame& received) const override;
};

/// What CAtHandler is for text, while the port carries frames: sends one at a time, and gives each that
/// arrives either to the pending one or to the current sender. Core thread only.
class CTcHandler {
public:
    CTcHandler(ModuleModel& module, CAtHandler& atHandler, std::function<void()> onWriteFailure)
        : m_moduleState(module), m_atHandler(atHandler), m_onWriteFailure(std::move(onWriteFailure)) {}

    /// Null for none.
    void SetCurrentSender(TcOwner* sender);
    /// The command must live until its response has come or Reset().
    ErrorCode SendTcCommand(CTcCmd& tcCmd);

    /// Takes all that the transport holds. False when the port is not open.
    bool ReadTcData();
    /// Takes bytes from the module, however they are cut.
    void ParseTcData(ByteView data);

    /// Forgets the pending frame, the sender and any frame that has arrived in part.
    void Reset();

private:
    void ParseTcCommand(const TcFrame& frame);
    bool TakeEcho(const TcFrame& frame);
    void TakeResponse(const TcFrame& frame);
    void TakeUnsolicited(const TcFrame& frame);
    void SendAck(const TcFrame& datagram);
    bool Write(const TcFrame& frame);

    ModuleModel& m_moduleState;
    CAtHandler& m_atHandler;
    std::function<void()> m_onWriteFailure;

    TcFrameReader m_reader;
    CTcCmd* m_pendingCmd = nullptr;
    TcOwner* m_currentSender = nullptr;
    /// Kept until its echo has come.
    std::optional<TcFrame> m_pendingAck;
    bool m_responseExpected = false;
    bool m_closed = false;
};

}  // namespace trv
