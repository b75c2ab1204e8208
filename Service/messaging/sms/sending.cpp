// Sending messages and writing them to a storage.

#include "Service/link/at_generic.h"
#include "Service/link/at_sms.h"
#include "Service/messaging/sms/cmd_sms.h"
#include "Service/messaging/sms/codec/outgoing_message.h"
#include "Service/messaging/sms/sms.h"
#include "debuglog/log.h"
#include "platform/text.h"

namespace trv {
namespace {

constexpr uint32_t kSendTimeoutMs = 60000;
constexpr char kCtrlZ = 0x1A;
constexpr char kSimForEverything[] = "AT+CPMS=\"sm\",\"sm\",\"sm\"\r\n";

/// PDUs that the client has built.
class CCmdOutgoingSMS : public CCmdSMS {
public:
    using CCmdSMS::CCmdSMS;
    const CmdKind& Kind() const override { return kind::kOutgoingSMS; }

protected:
    /// The two steps of a send or a write. `m_value` then points at the reference or the index.
    template <class AtCmd>
    void AddPdu(bool send, const CPduEntry& pdu) {
        AddAtCmdToList<CAtCmdSendPDU>(
            send ? Format("AT+CMGS=%d\r", pdu.length) : Format("AT+CMGW=%d\r", pdu.length), kAtPrompt);
        m_value = &AddAtCmdToList<AtCmd>(pdu.text + kCtrlZ, send ? "+CMGS:" : "+CMGW:").m_value;
    }

    const int32_t* m_value = nullptr;
    const CAtCmdGetStorageStatusPdu* m_storageStatus = nullptr;

private:
    CmdProcessResult SetupCmd(CommandContext& context) override {
        PayloadReader in{m_request.payload};
        if (CmdId() == TRV_CMD_SMS_SEND_STORED)
            return SetupSendStored(context, in.U32());

        CPduEntry pdu;
        pdu.length = in.I32();
        pdu.text = in.Text();
        if (!in.Ok() || !IsHexDigits(pdu.text) || pdu.text.size() % 2 != 0)
            return Refuse(context);
        // Only the module knows where it will write: a client or another command may have chosen the storage.
        if (CmdId() == TRV_CMD_SMS_WRITE_PDU)
            m_storageStatus = &AddAtCmdToList<CAtCmdGetStorageStatusPdu>();
        AddPdu<CAtCmdInt>(CmdId() == TRV_CMD_SMS_SEND_PDU, pdu);
        return CMD_PENDING;
    }

    CmdProcessResult SetupSendStored(CommandContext& context, uint32_t indexWord) {
        if (!SmsStorageOf(indexWord))
            return Refuse(context);
        const char* name = SmsStorageName(SmsStorageOf(indexWord));
        AddAtCmdToList<CAtCmdString>(Format("AT+CPMS=\"%s\",\"%s\",\"%s\"\r", name, name, name));
        m_value = &AddAtCmdToList<CAtCmdInt>(Format("AT+CMSS=%d\r", SmsIndexOf(indexWord)), "+CMSS:").m_value;
        context.moduleState.SetDefaultMessageStorage();
        return CMD_PENDING;
    }

    Bytes Answer(CommandContext& context) override {
        if (CmdId() != TRV_CMD_SMS_WRITE_PDU)
            return Words(*m_value);
        const uint32_t storage = m_storageStatus->m_storage[1].flag;
        return Words((storage ? storage : context.moduleState.GetMessageStorage(2)) | SmsIndexOf(*m_value));
    }
};

/// A text, in as many parts as it needs.
class CCmdOutgoingSMSEx : public CCmdOutgoingSMS {
public:
    CCmdOutgoingSMSEx(const CommandPacket& request, const std::shared_ptr<uint8_t>& lastReference)
        : CCmdOutgoingSMS(request), m_message(*lastReference) {}
    const CmdKind& Kind() const override { return kind::kOutgoingSMSEx; }

private:
    bool IsSend() const { return CmdId() == TRV_CMD_SMS_SEND_TEXT; }
    bool IsLong() const { return m_message.Pdus().size() > 1; }

    void AddParts() {
        for (const CPduEntry& pdu : m_message.Pdus())
            AddPdu<CAtCmdSendString>(IsSend(), pdu);
    }

    CmdProcessResult SetupCmd(CommandContext& context) override {
        CModuleState& state = context.moduleState;
        PayloadReader in{m_request.payload};
        const SmsEnvelope envelope{in.Text(), state.GetSmsServiceCenter().value_or(""),
                                   ValidityOctet(state.GetSmsValidityPeriod()),
                                   state.GetSmsStatusReportRequest(), state.GetSmsReplyPath()};
        const std::u16string text = in.Text16();
        if (!in.Ok())
            return Refuse(context);
        if (!m_message.CreatePDUs(envelope, text)) {
            LOG_ERROR("Failed to create PDU(s)");
            return Refuse(context);
        }

        if (!IsSend()) {
            AddAtCmdToList<CAtCmdString>(kSimForEverything);
            m_storageStatus = &AddAtCmdToList<CAtCmdGetStorageStatusPdu>();
            state.SetDefaultMessageStorage();
            return CMD_PENDING;
        }
        // The link to the service centre is kept open between the parts.
        if (IsLong())
            AddAtCmdToList("AT+CMMS=2\r");
        AddParts();
        if (IsLong())
            AddAtCmdToList("AT+CMMS=0\r");
        m_timeoutMs = kSendTimeoutMs;
        return CMD_PENDING;
    }

    ErrorCode SetupCmd2(CommandContext&) override {
        if (IsSend())
            return TRV_NO_ERRORS;
        const auto& sim = m_storageStatus->m_storage[0];
        if (int64_t{sim.total} - sim.used < std::ssize(m_message.Pdus())) {
            LOG_INFO("Not enough space");
            return kErrorSmsStorageFull;
        }
        AddAtCmdToList<CAtCmdString>(kSimForEverything);
        AddParts();
        return TRV_NO_ERRORS;
    }

    Bytes Answer(CommandContext&) override {
        if (!IsSend())
            return Words(kSmsOnSim | (IsLong() ? kSmsConcatenated : 0) | SmsIndexOf(*m_value));
        LOG_INFO("Message Reference %d", *m_value);
        return Words(*m_value);
    }

    COutgoingMessageEx m_message;
};

}  // namespace

void AddSmsSending(Catalog& catalog) {
    catalog.AddRequests<CCmdOutgoingSMS>(
        {TRV_CMD_SMS_WRITE_PDU, TRV_CMD_SMS_SEND_PDU, TRV_CMD_SMS_SEND_STORED});
    // The count starts anywhere, so that a restart does not bring the references of the last messages back.
    catalog.AddRequests<CCmdOutgoingSMSEx>({TRV_CMD_SMS_SAVE_TEXT, TRV_CMD_SMS_SEND_TEXT},
                                           std::make_shared<uint8_t>(os::UnixTime() % 255));
}

}  // namespace trv
