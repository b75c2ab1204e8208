#include "Service/link/at_version.h"

namespace trv {

AtParseResult CAtCmdVersion::Parse(std::string_view line, ModuleModel&) {
    for (Item& item : m_items) {
        for (const std::string_view label : item.labels) {
            if (item.value || !line.starts_with(label))
                continue;
            const size_t start = line.find_first_not_of(". ", label.size());
            item.value = start == line.npos ? item.whenEmpty : std::string{line.substr(start)};
        }
    }
    return AT_PARSE_MORE;
}

AtParseResult CAtCmdVersion::OnFinalResult(ModuleModel&) {
    if (!IsOk())
        return AT_PARSE_DONE;
    std::string joined;
    for (const Item& item : m_items) {
        if (!item.value)
            return AT_PARSE_FAILED;
        joined += (joined.empty() ? "" : " ") + *item.value;
    }
    m_answer = joined;
    return AT_PARSE_DONE;
}

CAtCmdHwVersion::CAtCmdHwVersion(const ModuleVariant& module)
    : CAtCmdVersion({{.labels = {"Product Number"}, .whenEmpty = "Unknown"},
                     {.labels = {"Revision"}, .whenEmpty = "Unknown"}},
                    module.versionQuery) {}

CAtCmdFwProduct::CAtCmdFwProduct(const ModuleVariant& module)
    : CAtCmdVersion({{.labels = {module.fwProductLabel}}}, module.versionQuery) {}

CAtCmdCustVersion::CAtCmdCustVersion(const ModuleVariant& module)
    : CAtCmdVersion({{.labels = {module.custProductLabel}}, {.labels = {module.custVersionLabel}}},
                    module.versionQuery) {}

CAtCmdNetwCustVersion::CAtCmdNetwCustVersion()
    : CAtCmdVersion({{.labels = {"Network Cust. Product", "Config. Set Product"}},
                     {.labels = {"Network Cust. Version", "Config. Set Revision"}}}) {}

AtParseResult CAtCmdNetwCustVersion::OnFinalResult(ModuleModel& module) {
    const AtParseResult result = CAtCmdVersion::OnFinalResult(module);
    for (const Item& item : m_items) {
        if (m_answer && item.value->starts_with("Unknown"))
            m_answer = "";
    }
    return result;
}

CAtCmdCurrNetworkSetting::CAtCmdCurrNetworkSetting()
    : CAtCmdVersion({{.labels = {"Current Network Setting", "Network Customization"}, .whenEmpty = ""}}) {}

}  // namespace trv
