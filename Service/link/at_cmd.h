#pragma once

#include <string>

#include "Service/link/module_model.h"
#include "protocol/errors.h"

namespace trv {

class CAtCmd;

class AtCmdOwner {
public:
    virtual ~AtCmdOwner() = default;
    /// The answer is complete. The next command cannot be sent from in here.
    virtual void AtResult(CAtCmd& atCmd) = 0;
};

enum AtParseResult {
    AT_PARSE_MORE = 0,    ///< More lines belong to this answer.
    AT_PARSE_DONE = 1,    ///< The answer is complete.
    AT_PARSE_FAILED = 2,  ///< The answer is given up, with the result TRV_AT_ERROR.
    AT_PARSE_RESEND = 3,  ///< The command has changed its text and is to be sent again.
};

/// What the module sends, with no line end, when it is ready for the data of a command.
constexpr std::string_view kAtPrompt = "> ";

/// One AT command and what its answer yielded. By itself it is a command whose answer is only a final result;
/// a subclass overrides Parse() for its information lines, and OnFinalResult() if there is more to do at the
/// end.
class CAtCmd {
public:
    /// `command` carries its own line end. `prefix` is how the information lines start.
    explicit CAtCmd(std::string command, std::string_view prefix = {})
        : m_command(std::move(command)), m_prefix(prefix) {}
    virtual ~CAtCmd() = default;

    /// Takes one line of the answer, and tells the owner when that ended it.
    AtParseResult TakeLine(std::string_view line, ModuleModel& module);

    /// Whether a line that looks like an unsolicited report is in fact this command's answer.
    virtual bool AsksFor(std::string_view line) const;

    bool IsOk() const { return m_nAtErrorCode == TRV_NO_ERRORS; }
    /// False when an information line could not be understood.
    bool IsParsedWell() const { return m_parseOk; }
    static bool IsFinalResult(std::string_view line);

    std::string m_command;
    /// `m_command` is a block of data: it has no echo to wait for, and only its size is traced.
    bool m_isData = false;
    bool m_expectPrompt = false;
    AtCmdOwner* m_owner = nullptr;
    ErrorCode m_nAtErrorCode = TRV_NO_ERRORS;

protected:
    /// A line that is not a final result.
    virtual AtParseResult Parse(std::string_view line, ModuleModel& module);
    /// `m_nAtErrorCode` is set, and the owner has not been told yet.
    virtual AtParseResult OnFinalResult(ModuleModel&) { return AT_PARSE_DONE; }

    /// Moves past the prefix, and logs in the name of `parser` whether the line had it.
    bool TakeHeader(const char* parser, std::string_view& line) const;

    /// Makes the final result TRV_AT_ERROR, whatever the module says.
    AtParseResult MarkMalformed() {
        m_parseOk = false;
        return AT_PARSE_MORE;
    }

    std::string m_prefix;
    bool m_parseOk = true;

private:
    bool ParseResultCode(std::string_view line);
};

}  // namespace trv
