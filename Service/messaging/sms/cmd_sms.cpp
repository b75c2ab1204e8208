#include "Service/messaging/sms/cmd_sms.h"

#include "Service/link/at_generic.h"
#include "Service/link/at_sms.h"
#include "Service/link/module_variant.h"
#include "debuglog/log.h"

namespace trv {
namespace {

void LogFailedSetup(ErrorCode result) {
    LOG_AS("CCmdSMS::Process", log::kError, "Failed to setup command (error %d)", result);
}

}  // namespace

CmdProcessResult CCmdSMS::Process(CommandContext& context) {
    const CmdProcessResult result = CCmd::Process(context);
    return result == CMD_PENDING ? CMD_PENDING_SHORT_DELAY : result;
}

CmdProcessResult CCmdSMS::BeforeAtCmd(CommandContext&, size_t index) {
    if (m_phase != UnreadMarks && index > 0 && !IsAtCmdOk(index - 1))
        ContinueAtListFrom(AtCount());
    return CMD_PENDING;
}

CmdProcessResult CCmdSMS::Finish(CommandContext& context) {
    if (m_phase == FirstBatch) {
        m_phase = SecondBatch;
        m_result = FirstAtError() ? TRV_NO_ERRORS : SetupCmd2(context);
        if (m_result)
            LogFailedSetup(m_result);
    }
    if (m_phase == SecondBatch && AtIndex() == AtCount()) {
        m_phase = UnreadMarks;
        m_result = m_result ? m_result : FirstAtError();
        for (const CPduEntry& entry : m_pduList) {
            if (m_listed && entry.status == kSmsUnread && !m_dealtWith.contains(entry.indexWord))
                AddUnreadMark(entry.indexWord);
        }
    }
    if (AtIndex() < AtCount())
        return CMD_PENDING;
    SendResponse(context, m_result);
    return m_result ? CMD_FAILED : CMD_COMPLETED;
}

void CCmdSMS::SendResponse(CommandContext& context, ErrorCode result) {
    Respond(context, result, result ? Bytes{} : Answer(context));
}

CmdProcessResult CCmdSMS::Refuse(CommandContext& context, ErrorCode result) {
    LogFailedSetup(result);
    SendResponse(context, result);
    return CMD_FAILED;
}

std::optional<uint32_t> CCmdSMS::ReadWord(PayloadReader& in) {
    const uint32_t word = in.U32();
    return in.Done() ? std::optional{word} : std::nullopt;
}

void CCmdSMS::SendAsEvent(CommandContext& context, ErrorCode result, Bytes payload) const {
    CommandPacket event = CommandPacket::Event(CmdId(), std::move(payload));
    event.ErrorCode = result;
    context.respond(event);
}

bool CCmdSMS::AddStorageChoice(uint32_t indexWord) {
    const uint32_t storage = SmsStorageOf(indexWord);
    if (storage)
        AddAtCmdToList<CAtCmdString>(Format("AT+CPMS=\"%s\",\"me\",\"me\"\r\n", SmsStorageName(storage)));
    return storage != 0;
}

bool CCmdSMS::AddListing(uint32_t indexWord, int32_t status) {
    if (!AddStorageChoice(indexWord))
        return false;
    AddAtCmdToList<CAtCmdSysGetAllSMS>(Format("AT+CMGL = %d\r\n", status), "+CMGL:", m_pduList,
                                       SmsStorageOf(indexWord));
    m_listed = true;
    return true;
}

void CCmdSMS::AddUnreadMark(uint32_t indexWord) {
    const uint32_t index = SmsIndexOf(indexWord);
    if (PresentModule().unreadMarkNamesStorage)
        AddAtCmdToList(Format("AT*E2CMGA=1,%d,0,%d\r\n", index, SmsStorageOf(indexWord) == kSmsOnSim ? 0 : 1));
    else
        AddAtCmdToList(Format("AT*E2CMGA=1,%d,0\r\n", index));
}

bool RecordList::Add(ByteView record) {
    m_full = m_full || sizeof m_count + m_records.size() + record.size() > kMaxResponsePayload;
    if (m_full)
        return false;
    m_records.insert(m_records.end(), record.begin(), record.end());
    ++m_count;
    return true;
}

}  // namespace trv
