// Deleting stored messages.

#include "Service/messaging/sms/cmd_sms.h"
#include "Service/messaging/sms/codec/incoming_message.h"
#include "Service/messaging/sms/sms.h"
#include "debuglog/log.h"

namespace trv {
namespace {

// The <delflag> of AT+CMGD. Those in between take the read, the sent and the unsent messages in turn.
constexpr uint32_t kDeleteOne = 0;
constexpr uint32_t kDeleteAll = 4;

/// One entry of a storage, or all of a kind in both.
class CCmdDeleteSMS : public CCmdSMS {
public:
    using CCmdSMS::CCmdSMS;
    const CmdKind& Kind() const override { return kind::kDeleteSMS; }

    /// The <delflag> and the index word of the message, and whether the payload is acceptable.
    struct Request {
        uint32_t mode, indexWord;
        bool ok;
    };
    static Request ReadPayload(PayloadReader& in, uint32_t /*cmdId*/) {
        const uint32_t mode = in.U32();
        const uint32_t indexWord = in.U32();
        return {mode, indexWord, in.Done() && mode <= kDeleteAll};
    }

protected:
    bool ReadRequest() {
        PayloadReader in{m_request.payload};
        const Request request = ReadPayload(in, CmdId());
        m_mode = request.mode;
        m_indexWord = request.indexWord;
        return request.ok;
    }

    void AddDeletion(uint32_t indexWord) {
        AddAtCmdToList(Format("AT+CMGD=%d,%d\r\n", SmsIndexOf(indexWord), m_mode));
    }

    CmdProcessResult SetupCmd(CommandContext& context) override {
        context.moduleState.SetDefaultMessageStorage();
        if (!ReadRequest())
            return Refuse(context);
        if (m_mode == kDeleteOne) {
            if (!AddStorageChoice(m_indexWord))
                return Refuse(context);
            AddDeletion(m_indexWord);
            return CMD_PENDING;
        }
        for (const uint32_t storage : {kSmsOnSim, kSmsInPhone}) {
            AddStorageChoice(storage);
            AddDeletion(0);
        }
        return CMD_PENDING;
    }

    uint32_t m_mode = kDeleteOne;
    uint32_t m_indexWord = 0;
};

/// One message with all its parts.
class CCmdDeleteSMSEx : public CCmdDeleteSMS {
public:
    using CCmdDeleteSMS::CCmdDeleteSMS;
    const CmdKind& Kind() const override { return kind::kDeleteSMSEx; }

private:
    CmdProcessResult SetupCmd(CommandContext& context) override {
        if (!ReadRequest())
            return Refuse(context);
        if (m_mode != kDeleteOne)
            return Refuse(context, TRV_NOT_IMPLEMENTED);
        if (!(m_indexWord & kSmsConcatenated))
            return CCmdDeleteSMS::SetupCmd(context);
        return AddListing(m_indexWord, kSmsAnyStatus) ? CMD_PENDING : Refuse(context);
    }

    ErrorCode SetupCmd2(CommandContext&) override {
        if (!(m_indexWord & kSmsConcatenated))
            return TRV_NO_ERRORS;
        // The place may have gone to another message since the word was handed out, even minutes ago for a
        // class-0 message that waited for a part.
        const std::optional<CPdu> named = ParseStoredPdu(m_pduList, m_indexWord);
        if (!named || !named->IsConcatenated() || (IsInternal() && named->GetMessageClass() != 0)) {
            LOG_WARNING("No PDU with correct reference number found. No delete command(s) added to list");
            return TRV_INVALID_PARAMETER;
        }
        for (const CPdu& part : PartsOfMessage(*named, m_pduList)) {
            AddDeletion(part.indexWord);
            m_dealtWith.insert(SmsEntryOf(part.indexWord));
        }
        return TRV_NO_ERRORS;
    }
};

}  // namespace

CmdPtr MakeClass0Deletion(uint32_t indexWord) {
    return MakeCommand<CCmdDeleteSMSEx>(TRV_CMD_SMS_DELETE_MSG, Words(kDeleteOne, indexWord));
}

void AddSmsDeletion(Catalog& catalog) {
    catalog.AddRequestsReading<CCmdDeleteSMS>({TRV_CMD_SMS_DELETE_PDU});
    catalog.AddRequestsReading<CCmdDeleteSMSEx>({TRV_CMD_SMS_DELETE_MSG});
}

}  // namespace trv
