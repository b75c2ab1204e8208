// The phonebook on the SIM.

#include "Service/commands/commands.h"
#include "Service/core/catalog.h"
#include "Service/link/at_generic.h"
#include "Service/link/at_manage.h"
#include "Service/link/at_text.h"
#include "debuglog/log.h"

namespace trv {
namespace {

constexpr size_t kMaxStorageAnswer = 20;
constexpr size_t kStorageNameCapacity = 10;
constexpr size_t kFieldCapacity = 400;
constexpr size_t kMaxWritePayload = 250;
constexpr size_t kMaxWrittenUnits = 94;
constexpr uint32_t kReadTimeoutMs = kLongestCommandTimeoutMs;

std::u16string EntryText(std::string_view& line, int field) {
    const auto hex = AtParseQuotedString(line, kFieldCapacity);
    if (!hex)
        LOG_ERROR("Command failure #%d", field);
    // In the payload a NUL ends the text, and whatever followed it would be taken for the next field.
    return Ucs2HexToWide(hex.value_or("")).c_str();
}

void WriteEntry(PayloadWriter& out, std::string_view line) {
    const auto index = AtParseInt(line);
    if (!index)
        LOG_ERROR("Command failure #1");
    out.I32(index.value_or(0)).Text16(EntryText(line, 2));
    if (!AtParseInt(line))
        LOG_ERROR("Command failure #3");
    out.Text16(EntryText(line, 4));
}

/// Every request first selects the SIM's storage and asks for its size and limits.
class CCmdPhonebook final : public CCmd {
public:
    using CCmd::CCmd;
    const CmdKind& Kind() const override { return kind::kPhonebook; }
    bool LogsAtResults() const override { return false; }

    /// The AT command of a change: the entry to write, or the index of the one to delete. Empty when the
    /// request is not acceptable, and for those that change nothing.
    static std::string ReadPayload(PayloadReader& in, uint32_t cmdId) {
        if (cmdId == TRV_CMD_PHONEBOOK_DELETE) {
            const int32_t index = in.I32();
            return in.Ok() ? Format("AT+CPBW=%d\r\n", index) : "";
        }
        // An entry is refused past its largest size.
        if (cmdId != TRV_CMD_PHONEBOOK_WRITE || in.LongerThan(kMaxWritePayload))
            return "";
        const int32_t index = in.I32();
        const std::string number = WideToUcs2Hex(in.Text16().substr(0, kMaxWrittenUnits));
        const std::string name = WideToUcs2Hex(in.Text16().substr(0, kMaxWrittenUnits));
        if (!in.Ok())
            return "";
        return index < 0 ? Format("AT+CPBW=,\"%s\",,\"%s\"\r\n", number, name)
                         : Format("AT+CPBW=%d,\"%s\",,\"%s\"\r\n", index, number, name);
    }

private:
    CmdProcessResult BeforeAtCmd(CommandContext& context, size_t index) override {
        // In another character set, texts would be stored or read as garbage.
        if (&GetAtCmd(index) == m_work && m_toUcs2 && !m_toUcs2->IsOk())
            return Failure(context, TRV_INTERNAL_ERROR);
        return CMD_PENDING;
    }

    CmdProcessResult Finish(CommandContext& context) override {
        return m_work ? AllDoneCheckResultAndReport(context) : CheckStorage(context);
    }

    CmdProcessResult CheckStorage(CommandContext& context) {
        if (!m_storage.IsOk())
            return Failure(context, m_storage.m_nAtErrorCode);
        const std::string answer = m_storage.m_answer.value_or("").substr(0, kMaxStorageAnswer);
        std::string_view fields = answer;
        const auto name = AtParseQuotedString(fields, kStorageNameCapacity);
        const auto used = AtParseInt(fields);
        const auto size = AtParseInt(fields);
        if (!name || !used || !size) {
            LOG_ERROR("Command parse failure");
            return Fail(context, TRV_AT_ERROR);
        }
        if (!m_limits.IsOk())
            return Failure(context, m_limits.m_nAtErrorCode);
        return InitDoneCheckResultAndContinue(context, *used, *size);
    }

    CmdProcessResult InitDoneCheckResultAndContinue(CommandContext& context, int32_t used, int32_t size) {
        if (CmdId() == TRV_CMD_PHONEBOOK_GET_INFO) {
            return Respond(context, TRV_NO_ERRORS,
                           Words(size, used, m_limits.m_numberLength, m_limits.m_textLength,
                                 m_limits.m_groupLength, m_limits.m_secondTextLength, m_limits.m_emailLength));
        }
        if (CmdId() == TRV_CMD_PHONEBOOK_READ) {
            m_timeoutMs = kReadTimeoutMs;
            m_list =
                &AddInUcs2<CAtCmdString>(Format("AT+CPBR=1,%d\r\n", size), "+CPBR:", CAtCmdString::MultiLine);
            return CMD_PENDING;
        }

        // A change must not reach some other storage.
        if (!m_select.IsOk())
            return Failure(context, TRV_INTERNAL_ERROR);
        PayloadReader in{m_request.payload};
        const std::string text = ReadPayload(in, CmdId());
        if (!text.empty() && CmdId() == TRV_CMD_PHONEBOOK_WRITE)
            AddInUcs2<CAtCmd>(text);
        else if (!text.empty())
            m_work = &AddAtCmdToList(text);
        return m_work ? CMD_PENDING : Fail(context, TRV_INTERNAL_ERROR);
    }

    template <class AtCmd, class... Args>
    AtCmd& AddInUcs2(const Args&... arguments) {
        m_toUcs2 = &AddAtCmdToList("AT+CSCS=\"UCS2\"\r\n");
        AtCmd& work = AddAtCmdToList<AtCmd>(arguments...);
        m_work = &work;
        // The module is still in UCS2 mode, so "IRA" has to be spelled in UCS2.
        AddAtCmdToList("AT+CSCS=\"004900520041\"\r\n");
        return work;
    }

    CmdProcessResult AllDoneCheckResultAndReport(CommandContext& context) {
        if (m_list)
            return SendPBListResponse(context);
        return m_work->IsOk() ? Respond(context, TRV_NO_ERRORS) : Failure(context, TRV_INTERNAL_ERROR);
    }

    CmdProcessResult SendPBListResponse(CommandContext& context) {
        if (!m_list->IsOk())
            return Failure(context, m_list->m_nAtErrorCode);
        PayloadWriter out;
        out.U32(static_cast<uint32_t>(m_list->m_answerList.size()));
        for (const std::string& line : m_list->m_answerList)
            WriteEntry(out, line);
        return Respond(context, TRV_NO_ERRORS, out.Take());
    }

    CmdProcessResult Failure(CommandContext& context, ErrorCode result) {
        LOG_ERROR("Command failure");
        return Fail(context, result);
    }

    const CAtCmd& m_select = AddAtCmdToList("AT+CPBS=\"SM\"\r\n");
    const CAtCmdString& m_storage = AddAtCmdToList<CAtCmdString>("AT+CPBS?\r\n", "+CPBS:");
    const CAtCmdTestPhonebookRead& m_limits = AddAtCmdToList<CAtCmdTestPhonebookRead>();
    const CAtCmd* m_toUcs2 = nullptr;
    /// The read, the write or the delete.
    const CAtCmd* m_work = nullptr;
    const CAtCmdString* m_list = nullptr;
};

}  // namespace

void AddPhonebookCommands(Catalog& catalog) {
    catalog.AddRequestsReading<CCmdPhonebook>({TRV_CMD_PHONEBOOK_GET_INFO, TRV_CMD_PHONEBOOK_READ,
                                               TRV_CMD_PHONEBOOK_WRITE, TRV_CMD_PHONEBOOK_DELETE});
}

}  // namespace trv
