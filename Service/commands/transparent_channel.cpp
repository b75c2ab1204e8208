// Tunnelled requests, and the buffers in which clients put long ones together.

#include "Service/commands/transparent_channel.h"

#include <random>
#include <utility>

#include "Service/commands/commands.h"
#include "Service/core/client_buffers.h"
#include "Service/core/module_state.h"
#include "Service/link/at_generic.h"
#include "Service/link/at_manage.h"
#include "Service/link/tc_handler.h"
#include "Service/link/tunnel.h"
#include "debuglog/log.h"

namespace trv {
namespace {

constexpr uint32_t kBaseTimeoutMs = 30000;
constexpr uint32_t kTimeoutPerDatagramMs = 5000;

uint16_t PickSession() {
    return static_cast<uint16_t>(std::minstd_rand{static_cast<uint32_t>(os::UnixTime())}() % 1000);
}

/// Switches the port to frames, sends one request, gathers its answer, and switches back.
class CCmdTransparentChannelSend final : public CCmd, TcOwner {
public:
    explicit CCmdTransparentChannelSend(const CommandPacket& request) : CCmd(request) {}
    CCmdTransparentChannelSend(Bytes request, TFunctor progress)
        : CCmd(TRV_CMD_TRANSPARENT_CHANNEL_SEND),
          m_tunnelled(std::move(request)),
          m_progress(std::move(progress)) {}
    ~CCmdTransparentChannelSend() override { ReleaseFrame(); }
    const CmdKind& Kind() const override { return kind::kTransparentChannelSend; }

private:
    enum Phase { Opening, Sending, AwaitingAnswer, Closing, Closed, Done };

    CmdProcessResult SetupCmd(CommandContext& context) override {
        if (!IsInternal())
            m_tunnelled = RequestOfClient();
        if (m_tunnelled.empty())
            LOG_WARNING("No valid buffer");
        const auto header = ParseTunnelRequest(m_tunnelled);
        if (!header)
            return Refuse(context, CMD_FAILED);
        m_header = *header;
        LOG_INFO("Request ID %d", m_header.requestId);
        LOG_INFO("SM %d", m_header.signatureMode);
        LOG_INFO("CMDType %d", m_header.type);
        LOG_INFO("CMD id %d", m_header.commandId);
        LOG_INFO("Length %d", m_header.length);

        m_numOfSeq = static_cast<uint32_t>((m_tunnelled.size() - 1) / kTcMaxDatagramPayload + 1);
        LOG_INFO("m_numOfSeq = %d", m_numOfSeq);
        m_timeoutMs = m_numOfSeq * kTimeoutPerDatagramMs + kBaseTimeoutMs;

        AddAtCmdToList<CAtCmdEcho>(false);
        AddAtCmdToList<CAtCmdTcOpen>();
        return CMD_PENDING;
    }

    /// Empty when the payload names none.
    Bytes RequestOfClient() const {
        PayloadReader in{m_request.payload};
        const uint32_t lengthOrId = in.U32();
        if (CmdId() == TRV_CMD_TRANSPARENT_CHANNEL_SEND)
            return ToBytes(in.Raw(lengthOrId));
        return lengthOrId == m_request.ClientId ? GetClientBuffer(lengthOrId).value_or(Bytes{}) : Bytes{};
    }

    CmdProcessResult BeforeAtCmd(CommandContext& context, size_t index) override {
        if (index > 0 && !(m_support.IsOk() && m_support.m_tcSupported)) {
            LOG_INFO("Quit command, no support");
            return SendResponse(context, TRV_NOT_SUPPORTED);
        }
        return CheckAtResults(context);
    }

    /// After a failed switch nobody knows what the port carries, and only opening it anew helps.
    CmdProcessResult CheckAtResults(CommandContext& context) {
        return FirstAtError() == TRV_NO_ERRORS ? CMD_PENDING : Refuse(context, CMD_FAILED_CRITICAL);
    }

    CmdProcessResult OnAborted(CommandContext& context) override {
        // If the port was lost, the one that is open now is another, and is best left alone.
        const bool portLost =
            m_phase != Opening && m_phase != Done && !context.moduleState.IsTransparentChannelMode();
        return Refuse(context, portLost ? CMD_FAILED : CMD_FAILED_CRITICAL);
    }

    CmdProcessResult Finish(CommandContext& context) override {
        if (const CmdProcessResult result = CheckAtResults(context); result != CMD_PENDING)
            return result;
        if (m_awaitingResponse)
            return CMD_PENDING_SHORT_DELAY;

        switch (m_phase) {
        case Opening:
            // The first frame waits for the next step, which gives the module time to switch.
            HoldChannel(context, true);
            m_phase = Sending;
            break;
        case Sending:
            SendFrame<CTcCmdData>(context, static_cast<uint16_t>(m_numOfSeq - 1), m_session, NextPiece());
            break;
        case AwaitingAnswer:
            if (m_header.type == TunnelHeader::kWantsNoAnswer)
                m_phase = Closing;
            break;
        case Closing:
            SendFrame<CTcCmdClose>(context);
            break;
        case Closed:
            HoldChannel(context, false);
            m_phase = Done;
            AddAtCmdToList<CAtCmdEcho>(true);
            return CMD_PENDING;
        case Done:
            return SendAnswer(context);
        }
        return CMD_PENDING_SHORT_DELAY;
    }

    void HoldChannel(CommandContext& context, bool hold) {
        context.moduleState.SetTransparentChannelMode(hold);
        context.tcHandler.SetCurrentSender(hold ? static_cast<TcOwner*>(this) : nullptr);
    }

    ByteView NextPiece() const {
        return ByteView{m_tunnelled}.subspan(m_sent,
                                             std::min(m_tunnelled.size() - m_sent, kTcMaxDatagramPayload));
    }

    template <class TcCmd, class... Args>
    void SendFrame(CommandContext& context, Args... arguments) {
        ReleaseFrame();
        m_frame = std::make_unique<TcCmd>(arguments..., static_cast<TcOwner&>(*this));
        TraceAllocation(GetName(), sizeof(TcCmd), m_frame.get());
        m_awaitingResponse = true;
        // A write that fails aborts this command through the core.
        context.tcHandler.SendTcCommand(*m_frame);
    }

    void ReleaseFrame() {
        if (const auto frame = std::move(m_frame))
            LOG_ALLOCATION("Delete %X", frame.get());
    }

    // The switches of the port are traced as finely as the frames between them.
    int AtResultLevel() const override { return log::kTrace; }

    void TcResult() override {
        LOG_TRACE("Got result from TC command");
        m_awaitingResponse = false;
        if (m_phase != Sending) {
            m_phase = Closed;
            return;
        }
        m_sent += NextPiece().size();
        if (m_progress)
            m_progress(m_sent, m_tunnelled.size());
        if (--m_numOfSeq == 0)
            m_phase = AwaitingAnswer;
    }

    bool TcUnsolicited(const TcFrame& datagram) override {
        m_gathered.insert(m_gathered.end(), datagram.Payload().begin(), datagram.Payload().end());
        TunnelAnswer answer = ParseTunnelAnswer(m_gathered);
        if (answer.status == TunnelAnswer::Incomplete)
            return true;
        m_gathered.clear();
        if (answer.status == TunnelAnswer::Malformed)
            return false;

        LOG_INFO("SM = %d", answer.header.signatureMode);
        LOG_INFO("Signature Length = %d", answer.header.signatureLength);
        LOG_INFO("CMDtype = %d", answer.header.type);
        if (answer.header.requestId != m_header.requestId || m_header.type != TunnelHeader::kWantsAnswer ||
            answer.header.type != TunnelHeader::kAnswer) {
            LOG_WARNING("m_ReqID(%d) != ReqID(%d)", m_header.requestId, answer.header.requestId);
            LOG_INFO("Ignore and wait for correct ReqID");
            return true;
        }
        // The result and the data are there only when the answer's length leaves room for them.
        if (answer.header.length >= sizeof answer.result)
            LOG_INFO("Answer result = %d", answer.result);
        if (answer.header.length > sizeof answer.result)
            LOG_INFO("Answer Size = %d", answer.data.size());
        LOG_INFO("Expected answer received, continue the command and close");
        m_answer = std::move(answer);
        m_phase = Closing;
        return true;
    }

    CmdProcessResult SendAnswer(CommandContext& context) {
        if (m_header.type != TunnelHeader::kWantsAnswer)
            return SendResponse(context, TRV_NO_ERRORS);
        LOG_INFO("m_AnswerResult = %d", m_answer.result);
        LOG_INFO("m_AnswerSize = %d", m_answer.data.size());
        return SendResponse(
            context, TRV_NO_ERRORS,
            PayloadWriter{}.Raw(Words(m_answer.result, m_answer.data.size())).Raw(m_answer.data).Take());
    }

    CmdProcessResult SendResponse(CommandContext& context, ErrorCode result, Bytes payload = {}) {
        if (IsInternal())
            return CMD_COMPLETED;
        if (payload.empty())
            LOG_INFO("Response with error %d", result);
        else
            LOG_INFO("Response with error %d, data size %d data", result, payload.size());
        return Respond(context, result, std::move(payload));
    }

    CmdProcessResult Refuse(CommandContext& context, CmdProcessResult failure) {
        SendResponse(context, TRV_INTERNAL_ERROR);
        return failure;
    }

    Bytes m_tunnelled;
    TFunctor m_progress;
    TunnelHeader m_header;
    const uint16_t m_session = PickSession();
    const CAtCmdTcSupport& m_support = AddAtCmdToList<CAtCmdTcSupport>();

    Phase m_phase = Opening;
    std::unique_ptr<CTcCmd> m_frame;
    bool m_awaitingResponse = false;
    /// The datagrams that are still to be acknowledged; their sequence numbers count down to 0.
    uint32_t m_numOfSeq = 0;
    size_t m_sent = 0;
    Bytes m_gathered;
    TunnelAnswer m_answer;
};

/// A client's buffer has the id of its connection.
class CCmdClientBuffer final : public CCmd {
public:
    using CCmd::CCmd;
    const CmdKind& Kind() const override { return kind::kTransferBuffer; }

private:
    CmdProcessResult Process(CommandContext& context) override {
        // A client learns its id from the first answer, and until then says this.
        constexpr uint32_t kOwnBuffer = 0xFFFFFFFF;
        const bool append = CmdId() == TRV_CMD_TRANSFER_BUFFER;
        const uint32_t client = m_request.ClientId;

        PayloadReader in{m_request.payload};
        const uint32_t id = in.U32();
        const ByteView piece = append ? in.Raw(in.U32()) : ByteView{};
        if (!in.Ok() || (id != client && !(append && id == kOwnBuffer)))
            return Respond(context, TRV_INVALID_PARAMETER);
        const bool done = append ? AppendClientBuffer(client, piece) : FreeClientBuffer(client);
        return done ? Respond(context, TRV_NO_ERRORS, Words(client)) : Respond(context, TRV_INTERNAL_ERROR);
    }
};

}  // namespace

CmdPtr MakeTransparentChannelSend(Bytes request, TFunctor progress) {
    return MakeCommand<CCmdTransparentChannelSend>(std::move(request), std::move(progress));
}

void AddTransparentChannelCommands(Catalog& catalog) {
    catalog.AddRequests<CCmdClientBuffer>({TRV_CMD_TRANSFER_BUFFER, TRV_CMD_FREE_BUFFER});
    catalog.AddRequests<CCmdTransparentChannelSend>(
        {TRV_CMD_TRANSPARENT_CHANNEL_SEND, TRV_CMD_TRANSPARENT_CHANNEL_SEND_BUFFER});
}

}  // namespace trv
