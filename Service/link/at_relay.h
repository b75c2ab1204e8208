#pragma once

// The module's message relay.

#include <optional>
#include <vector>

#include "Service/link/at_cmd.h"

namespace trv {

/// A relay command whose answer is one "*E2CRMR:" line.
class CAtCmdMessageRelay : public CAtCmd {
public:
    explicit CAtCmdMessageRelay(std::string command) : CAtCmd(std::move(command), "*E2CRMR:") {}

private:
    AtParseResult Parse(std::string_view line, ModuleModel& module) final;
    virtual bool ParseFields(std::string_view fields) = 0;
};

class CAtCmdShowAvailableMessages : public CAtCmdMessageRelay {
public:
    using CAtCmdMessageRelay::CAtCmdMessageRelay;

    std::vector<int32_t> m_messageIds;

private:
    bool ParseFields(std::string_view fields) override;
};

class CAtCmdReadMessage : public CAtCmdMessageRelay {
public:
    using CAtCmdMessageRelay::CAtCmdMessageRelay;

    std::optional<std::string> m_firstText;   ///< The address.
    std::optional<std::string> m_secondText;  ///< The data.

private:
    bool ParseFields(std::string_view fields) override;
};

/// Only the final result counts.
class CAtCmdSendOrDeleteMessage : public CAtCmd {
public:
    using CAtCmd::CAtCmd;

private:
    AtParseResult Parse(std::string_view, ModuleModel&) override { return AT_PARSE_MORE; }
};

}  // namespace trv
