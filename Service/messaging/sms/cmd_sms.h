#pragma once

#include <set>

#include "Service/core/module_state.h"
#include "Service/link/stored_message.h"

namespace trv {

/// The base of the SMS commands. It runs the AT commands that SetupCmd() adds and then those of SetupCmd2(),
/// and stops at the first that fails. Listing a message marks it as read, so however that went, it then marks
/// as unread again what was listed but never reached the client.
class CCmdSMS : public CCmd {
public:
    using CCmd::CCmd;
    const CmdKind& Kind() const override { return kind::kSMS; }

protected:
    /// Every AT command of SetupCmd() has succeeded.
    virtual ErrorCode SetupCmd2(CommandContext&) { return TRV_NO_ERRORS; }
    /// The payload after a success.
    virtual Bytes Answer(CommandContext&) { return {}; }
    virtual void SendResponse(CommandContext& context, ErrorCode result);

    /// For SetupCmd() to return when it cannot go on.
    CmdProcessResult Refuse(CommandContext& context, ErrorCode result = TRV_INVALID_PARAMETER);
    /// One word, when it is there and nothing follows it.
    static std::optional<uint32_t> ReadWord(PayloadReader& in);
    /// For the internal commands whose id is that of an event.
    void SendAsEvent(CommandContext& context, ErrorCode result, Bytes payload) const;

    /// Chooses the storage to read and delete from. False, with nothing added, when the word names none.
    bool AddStorageChoice(uint32_t indexWord);
    /// The same, and lists the messages of this status in it into `m_pduList`.
    bool AddListing(uint32_t indexWord, int32_t status);
    void AddUnreadMark(uint32_t indexWord);

    CSmsMessageList m_pduList;
    /// The index words of the listed entries that need no unread mark: the client gets them, or they go.
    std::set<uint32_t> m_dealtWith;

private:
    CmdProcessResult Process(CommandContext& context) final;
    CmdProcessResult BeforeAtCmd(CommandContext& context, size_t index) final;
    CmdProcessResult Finish(CommandContext& context) final;

    enum Phase { FirstBatch, SecondBatch, UnreadMarks };
    Phase m_phase = FirstBatch;
    bool m_listed = false;
    ErrorCode m_result = TRV_NO_ERRORS;
};

/// A storage as AT+CPMS takes it.
constexpr const char* SmsStorageName(uint32_t storage) {
    return storage == kSmsOnSim ? "sm" : "me";
}

/// An answer of records that ends at the last whole one that a packet holds.
class RecordList {
public:
    /// False when the record has been left out.
    bool Add(ByteView record);
    /// The count, then the records.
    Bytes Counted() const { return PayloadWriter{}.U32(m_count).Raw(m_records).Take(); }
    const Bytes& Bare() const { return m_records; }

private:
    Bytes m_records;
    uint32_t m_count = 0;
    bool m_full = false;
};

}  // namespace trv
