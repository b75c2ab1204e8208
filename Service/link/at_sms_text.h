#pragma once

// The module's own message mode, in which it decodes the messages itself.

#include <array>
#include <functional>
#include <optional>

#include "Service/link/at_cmd.h"
#include "Service/link/stored_message.h"

namespace trv {

/// Reads one message, and adds it to the list when the answer has ended well.
class CAtCmdGetMsg : public CAtCmd {
public:
    CAtCmdGetMsg(int32_t index, std::vector<CSmsMessage>& list);

private:
    AtParseResult Parse(std::string_view line, ModuleModel& module) override;
    AtParseResult OnFinalResult(ModuleModel& module) override;
    void ParseSenderLine(std::string_view line);

    std::vector<CSmsMessage>& m_list;
    CSmsMessage m_message;
    size_t m_lineCount = 0;
    size_t m_hexLength = 0;  ///< As announced.
    std::string m_hexText;
};

/// Lists the stored messages. `addRead` has to add a CAtCmdGetMsg for the index to the owner's AT list.
class CAtCmdGetAllMsg : public CAtCmd {
public:
    explicit CAtCmdGetAllMsg(std::function<void(int32_t index)> addRead)
        : CAtCmd("AT*ESMSSTORE?\r\n", "*ESMSSTORE:"), m_addRead(std::move(addRead)) {}

private:
    AtParseResult Parse(std::string_view line, ModuleModel& module) override;
    AtParseResult OnFinalResult(ModuleModel& module) override;

    std::function<void(int32_t)> m_addRead;
    std::optional<int32_t> m_messageCount;
    std::vector<int32_t> m_indexes;
};

class CAtCmdGetStorageStatusMsg : public CAtCmd {
public:
    CAtCmdGetStorageStatusMsg() : CAtCmd("AT*ESMSSTORE=1\r\n", "*ESMSSTORE:") {}

    std::array<int32_t, 6> m_storeValues{};

private:
    AtParseResult Parse(std::string_view line, ModuleModel& module) override;
};

class CAtCmdGetConfig : public CAtCmd {
public:
    CAtCmdGetConfig() : CAtCmd("AT*ESMSPROPS?\r\n", "*ESMSPROPS:") {}

    std::string m_configText;
    std::array<int32_t, 3> m_configValues{};

private:
    AtParseResult Parse(std::string_view line, ModuleModel& module) override;
};

}  // namespace trv
