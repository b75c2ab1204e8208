// Reading stored messages for a client, and new ones for all of them.

#include <algorithm>

#include "Service/core/core.h"
#include "Service/link/at_sms.h"
#include "Service/link/at_sms_text.h"
#include "Service/messaging/sms/cmd_sms.h"
#include "Service/messaging/sms/incoming_list.h"
#include "Service/messaging/sms/sms.h"
#include "debuglog/log.h"

namespace trv {
namespace {

Bytes SmsPduMessageRecord(const CPduEntry& entry, uint32_t indexWord) {
    return PayloadWriter{}.U32(indexWord).I32(entry.status).I32(entry.length).Text(entry.text).Take();
}

/// A client takes a text up to its NUL: what followed one, as in a text that the module decoded itself, would
/// be taken for the next field.
std::u16string_view UpToNul(std::u16string_view text) {
    return text.substr(0, text.find(u'\0'));
}

Bytes SmsTextMessageRecord(const CSmsMessage& m) {
    const Bytes numbers =
        Words(m.indexWord, m.status, m.replyPath, m.messageClass, m.simStorage != 0, 0, m.valueA);
    return PayloadWriter{}.Raw(numbers).Text(m.sender).Text16(UpToNul(m.text)).Take();
}

/// Messages as the module gives them: as PDUs, or in its own message mode.
class CCmdIncomingSMS : public CCmdSMS {
public:
    explicit CCmdIncomingSMS(const CommandPacket& request) : CCmdSMS(request) {}
    CCmdIncomingSMS(uint32_t id, uint32_t word) : CCmdSMS(id, Words(word)) {}
    const CmdKind& Kind() const override { return kind::kIncomingSMS; }

    /// The word that names the status or the message to read. The count of new messages takes none, and
    /// looks at the unread ones. Nothing when the payload is not so.
    static std::optional<uint32_t> ReadPayload(PayloadReader& in, uint32_t cmdId) {
        if (cmdId == TRV_CMD_SMS_GET_NBR_OF_NEW_SMS)
            return in.Done() ? std::optional{uint32_t{kSmsUnread}} : std::nullopt;
        return ReadWord(in);
    }

protected:
    /// The request's word, as ReadPayload() reads it.
    std::optional<uint32_t> RequestWord() const {
        PayloadReader in{m_request.payload};
        return ReadPayload(in, CmdId());
    }

    void AddBothListings(int32_t status) {
        AddListing(kSmsInPhone, status);
        AddListing(kSmsOnSim, status);
    }

    bool AddRead(uint32_t indexWord) {
        if (!AddStorageChoice(indexWord))
            return false;
        AddAtCmdToList<CAtCmdSysGetSMS>(Format("AT+CMGR = %d\r\n", SmsIndexOf(indexWord)), "+CMGR:", m_pduList,
                                        SmsEntryOf(indexWord));
        // An event is no proof that anybody has seen the message.
        if (IsInternal())
            AddUnreadMark(indexWord);
        return true;
    }

    /// Those of class 0 have no record: each gets an event.
    void AddTextRecords() {
        for (const CSmsMessage& message : m_messages) {
            if (message.messageClass == 0)
                continue;
            LOG_AS("CCmdIncomingSMS::SendResponse", log::kInfo, "Adding message index 0x%X", message.indexWord);
            if (m_records.Add(SmsTextMessageRecord(message)))
                continue;
            for (const uint32_t entry : message.entries)
                m_dealtWith.erase(entry);
        }
    }

    void SendResponse(CommandContext& context, ErrorCode result) override {
        for (const CSmsMessage& message : m_messages) {
            if (message.messageClass == 0)
                context.respond(CommandPacket::Event(
                    TRV_EVENT_CLASS0_SMS,
                    PayloadWriter{}.Text(message.sender).Text16(UpToNul(message.text)).Take()));
        }
        // Counting must change nothing, so there a mark that could not be put back is a failure.
        if (CmdId() == TRV_CMD_SMS_GET_NBR_OF_NEW_SMS && !result)
            result = FirstAtError();

        Bytes payload = result ? Bytes{} : Answer(context);
        const bool nothingRead = !result && payload.empty();
        if (CmdId() != TRV_EVENT_NEW_SMS_PDU && CmdId() != TRV_EVENT_NEW_SMS_MSG)
            Respond(context, nothingRead ? TRV_NO_VALID_DATA : result, std::move(payload));
        else if (!nothingRead && result != kCmsInvalidMemoryIndex)
            SendAsEvent(context, result, std::move(payload));
    }

    std::vector<CSmsMessage> m_messages;

private:
    CmdProcessResult SetupCmd(CommandContext& context) override {
        context.moduleState.SetDefaultMessageStorage();
        const std::optional<uint32_t> word = RequestWord();
        if (!word)
            return Refuse(context);

        if (CmdId() == TRV_CMD_SMS_GET_NBR_OF_NEW_SMS || CmdId() == TRV_CMD_SMS_READ_ALL_PDU)
            AddBothListings(*word);
        else if (CmdId() == TRV_EVENT_NEW_SMS_PDU)
            AddAtCmdToList<CAtCmdGetMsg>(*word, m_messages);
        else if (!AddRead(*word))
            return Refuse(context);
        return CMD_PENDING;
    }

    ErrorCode SetupCmd2(CommandContext&) override {
        if (CmdId() == TRV_CMD_SMS_GET_NBR_OF_NEW_SMS)
            return TRV_NO_ERRORS;
        for (const CPduEntry& entry : m_pduList) {
            const uint32_t indexWord = CmdId() == TRV_CMD_SMS_READ_ALL_PDU ? entry.indexWord : *RequestWord();
            if (m_records.Add(SmsPduMessageRecord(entry, indexWord)))
                m_dealtWith.insert(entry.indexWord);
        }
        AddTextRecords();
        return TRV_NO_ERRORS;
    }

    Bytes Answer(CommandContext&) override {
        if (CmdId() == TRV_CMD_SMS_GET_NBR_OF_NEW_SMS) {
            const auto highest = std::ranges::max_element(
                m_pduList, {}, [](const CPduEntry& entry) { return SmsIndexOf(entry.indexWord); });
            return Words(m_pduList.size(), m_pduList.empty() ? 0 : highest->indexWord);
        }
        const bool all = CmdId() == TRV_CMD_SMS_READ_ALL_PDU || CmdId() == TRV_CMD_SMS_READ_ALL_MSG;
        return all ? m_records.Counted() : m_records.Bare();
    }

    RecordList m_records;
};

/// Whole messages, decoded and joined. The internal form of the request for all is the class-0 workaround: the
/// module has not said where it put such a message, so the unread ones are searched for it.
class CCmdIncomingSMSEx : public CCmdIncomingSMS {
public:
    CCmdIncomingSMSEx(const CommandPacket& request, CIncomingMessageList* list)
        : CCmdIncomingSMS(request), m_list(*list) {}
    CCmdIncomingSMSEx(uint32_t id, uint32_t word, CIncomingMessageList* list)
        : CCmdIncomingSMS(id, word), m_list(*list) {}
    /// Delivers what has come of a message whose other parts never did.
    CCmdIncomingSMSEx(CIncomingMessageList* list, uint32_t slot)
        : CCmdIncomingSMS(TRV_EVENT_NEW_SMS_PDU, 0), m_list(*list), m_timedOutSlot(slot) {}
    const CmdKind& Kind() const override { return kind::kIncomingSMSEx; }

private:
    CmdProcessResult SetupCmd(CommandContext& context) override {
        if (m_timedOutSlot) {
            addToMessageList(*m_timedOutSlot);
            return CMD_PENDING;
        }
        const std::optional<uint32_t> word = RequestWord();
        if (!word)
            return Refuse(context);
        if (CmdId() == TRV_CMD_SMS_READ_ALL_MSG)
            AddBothListings(*word);
        else if (!(*word & kSmsConcatenated ? AddListing(*word, kSmsAnyStatus) : AddRead(*word)))
            return Refuse(context);
        return CMD_PENDING;
    }

    ErrorCode SetupCmd2(CommandContext&) override {
        if (CmdId() == TRV_CMD_SMS_READ_MSG)
            DecodeMessage(*RequestWord());
        else
            DecodeAll();
        AddTextRecords();
        return TRV_NO_ERRORS;
    }

    void DecodeAll() {
        const bool class0Workaround = IsInternal() && CmdId() == TRV_CMD_SMS_READ_ALL_MSG;
        for (const CPduEntry& entry : m_pduList) {
            std::optional<CPdu> pdu = ParseStoredPdu(entry);
            if (class0Workaround && !(pdu && pdu->GetMessageClass() == 0))
                continue;
            // A part that was waiting in its slot may have been joined before its turn in this listing.
            const bool joinedAlready = !m_dealtWith.insert(entry.indexWord).second;
            if (pdu && !pdu->IsConcatenated()) {
                m_messages.push_back(CIncomingMessage{std::move(*pdu)}.Join());
            } else if (pdu && !joinedAlready) {
                if (const uint32_t slot = m_list.AddPdu(std::move(*pdu)); m_list.IsComplete(slot))
                    addToMessageList(slot);
            }
        }
    }

    void DecodeMessage(uint32_t indexWord) {
        std::optional<CPdu> pdu = ParseStoredPdu(m_pduList, indexWord);
        if (!pdu)
            return;
        if (pdu->indexWord != indexWord)
            LOG_ERROR("Index don't match");
        if (!pdu->IsConcatenated()) {
            m_dealtWith.insert(pdu->indexWord);
            m_messages.push_back(CIncomingMessage{std::move(*pdu)}.Join());
            return;
        }
        uint32_t slot = 0;
        for (CPdu& part : PartsOfMessage(*pdu, m_pduList))
            slot = m_list.AddPdu(std::move(part));
        if (!m_list.IsComplete(slot))
            LOG_WARNING("SMS is not complete");
        addToMessageList(slot);
    }

    void addToMessageList(uint32_t slot) {
        if (std::optional<CSmsMessage> message = m_list.JoinParts(slot)) {
            m_dealtWith.insert(message->entries.begin(), message->entries.end());
            m_messages.push_back(std::move(*message));
        }
        m_list.ClearSlot(slot);
    }

    void SendResponse(CommandContext& context, ErrorCode result) override {
        for (const CSmsMessage& message : m_messages) {
            if (message.messageClass == 0) {
                LOG_INFO("Delete Class 0 message with index 0x%X", message.indexWord);
                context.cmdHandler.AddCommandToQueue(MakeClass0Deletion(message.indexWord));
            }
        }
        CCmdIncomingSMS::SendResponse(context, result);
    }

    CIncomingMessageList& m_list;
    const std::optional<uint32_t> m_timedOutSlot;
};

}  // namespace

void AddSmsReading(CCore& core) {
    Catalog& catalog = core.GetCatalog();
    const auto list =
        std::make_shared<CIncomingMessageList>([&core](CIncomingMessageList& self, uint32_t slot) {
            core.GetCmdHandler().AddCommandToQueue(MakeCommand<CCmdIncomingSMSEx>(&self, slot));
        });
    catalog.monitors.push_back(list);

    catalog.AddRequestsReading<CCmdIncomingSMS>(
        {TRV_CMD_SMS_READ_ALL_PDU, TRV_CMD_SMS_READ_PDU, TRV_CMD_SMS_GET_NBR_OF_NEW_SMS});
    catalog.AddRequestsReading<CCmdIncomingSMSEx>({TRV_CMD_SMS_READ_ALL_MSG, TRV_CMD_SMS_READ_MSG}, list.get());
    catalog.incomingSms.Use<CCmdIncomingSMS>();
    catalog.incomingSmsEx.Use<CCmdIncomingSMSEx>(list.get());
}

}  // namespace trv
