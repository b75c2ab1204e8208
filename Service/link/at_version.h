#pragma once

// The AT commands that read the module's versions. It answers with a line for each item: a label, dots or
// blanks, and the value. `m_answer` is the values that a class wants, joined by a blank.

#include "Service/link/at_generic.h"
#include "Service/link/module_variant.h"

namespace trv {

class CAtCmdVersion : public CAtCmdString {
protected:
    struct Item {
        std::vector<std::string_view> labels;
        /// What a label with nothing after it stands for; without this, such a line does not count.
        std::optional<std::string> whenEmpty;
        std::optional<std::string> value;
    };
    CAtCmdVersion(std::vector<Item> items, const char* query = kCurrentModule.versionQuery)
        : CAtCmdString(query), m_items(std::move(items)) {}

    AtParseResult Parse(std::string_view line, ModuleModel& module) override;
    AtParseResult OnFinalResult(ModuleModel& module) override;

    std::vector<Item> m_items;
};

struct CAtCmdHwVersion : CAtCmdVersion {
    explicit CAtCmdHwVersion(const ModuleVariant& module);
};

struct CAtCmdFwProduct : CAtCmdVersion {
    explicit CAtCmdFwProduct(const ModuleVariant& module);
};

struct CAtCmdCustVersion : CAtCmdVersion {
    explicit CAtCmdCustVersion(const ModuleVariant& module);
};

/// The answer is empty for a module that has no network customisation.
class CAtCmdNetwCustVersion : public CAtCmdVersion {
public:
    CAtCmdNetwCustVersion();

private:
    AtParseResult OnFinalResult(ModuleModel& module) override;
};

struct CAtCmdCurrNetworkSetting : CAtCmdVersion {
    CAtCmdCurrNetworkSetting();
};

}  // namespace trv
