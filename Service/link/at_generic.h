#pragma once

// AT commands that take their text from whoever uses them.

#include <optional>
#include <vector>

#include "Service/link/at_cmd.h"
#include "platform/bytes.h"

namespace trv {

/// An answer of text. What is kept of a line is what follows the prefix.
class CAtCmdString : public CAtCmd {
public:
    enum Lines { SingleLine, MultiLine };
    explicit CAtCmdString(std::string command, std::string_view prefix = {}, Lines lines = SingleLine)
        : CAtCmd(std::move(command), prefix), m_multiLine(lines == MultiLine) {}

    /// Empty when there was none.
    std::string Answer() const { return m_answer.value_or(""); }

    std::optional<std::string> m_answer;    ///< The last line of a single-line answer.
    std::vector<std::string> m_answerList;  ///< Every line of a multi-line answer.
    const bool m_multiLine;

protected:
    AtParseResult Parse(std::string_view line, ModuleModel& module) override;
};

/// An answer that starts with a number.
class CAtCmdInt : public CAtCmdString {
public:
    CAtCmdInt(std::string command, std::string_view prefix) : CAtCmdString(std::move(command), prefix) {}

    int32_t m_value = 0;

protected:
    AtParseResult Parse(std::string_view line, ModuleModel& module) override;
};

class CAtCmdEcho : public CAtCmd {
public:
    explicit CAtCmdEcho(bool echoOn) : CAtCmd(echoOn ? "ATE1\r\n" : "ATE0\r\n"), m_echoOn(echoOn) {}

private:
    AtParseResult OnFinalResult(ModuleModel& module) override;

    bool m_echoOn;
};

/// The first step of a prompted send: a line that starts with the prefix completes it.
class CAtCmdSendPDU : public CAtCmdString {
public:
    CAtCmdSendPDU(std::string command, std::string_view prefix) : CAtCmdString(std::move(command), prefix) {
        m_expectPrompt = prefix == kAtPrompt;
    }

protected:
    AtParseResult Parse(std::string_view line, ModuleModel& module) override;
};

/// A block of raw bytes; it is answered as CAtCmdSendPDU is.
class CAtCmdBinary : public CAtCmdSendPDU {
public:
    explicit CAtCmdBinary(ByteView data, std::string_view prefix = {})
        : CAtCmdSendPDU(std::string{AsText(data)}, prefix) {
        m_isData = true;
    }

private:
    AtParseResult Parse(std::string_view line, ModuleModel& module) override;
};

/// Like CAtCmdInt, but lines without the prefix do no harm: the module may echo the data that it was sent.
class CAtCmdSendString : public CAtCmd {
public:
    using CAtCmd::CAtCmd;

    int32_t m_value = 0;

private:
    AtParseResult Parse(std::string_view line, ModuleModel& module) override;
};

/// The SIM's elementary files (3GPP TS 31.102).
enum SimFile : int32_t {
    EF_ICCID = 0x2FE2,
    EF_SPN = 0x6F46,
    EF_LOCI = 0x6F7E,
    EF_AD = 0x6FAD,
    EF_SPDI = 0x6FCD,
};

/// READ BINARY from the start of a SIM file. `m_answer` is the content, in hexadecimal.
class CAtCmdReadSimMem : public CAtCmdString {
public:
    CAtCmdReadSimMem(SimFile file, int32_t length);

private:
    AtParseResult Parse(std::string_view line, ModuleModel& module) override;
    AtParseResult OnFinalResult(ModuleModel& module) override;

    SimFile m_fileId;
    bool m_retry = false;
    int m_retriesLeft = 3;
};

/// UPDATE BINARY from the start of a SIM file.
class CAtCmdWriteSimMem : public CAtCmd {
public:
    CAtCmdWriteSimMem(SimFile file, std::string_view hexData);

private:
    AtParseResult Parse(std::string_view line, ModuleModel& module) override;
};

}  // namespace trv
