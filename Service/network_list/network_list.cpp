#include "Service/network_list/network_list.h"

#include <algorithm>

namespace trv {
namespace {

std::string_view TakeUpTo(std::string_view& text, std::string_view separator) {
    const std::string_view taken = text.substr(0, text.find(separator));
    text.remove_prefix(std::min(taken.size() + separator.size(), text.size()));
    return taken;
}

}  // namespace

std::optional<NetworkNames> FindNetworkNames(std::string_view list, std::string_view plmn) {
    while (!list.empty() && !list.starts_with('|')) {
        std::string_view row = TakeUpTo(list, "\r\n");
        const std::string_view rowId = TakeUpTo(row, "#");
        std::string_view id = rowId;
        if (id.ends_with('F'))
            id.remove_suffix(1);
        if (id == plmn) {
            const std::string_view shortName = TakeUpTo(row, "#");
            return NetworkNames{std::string{shortName}, std::string{row}, std::string{rowId}};
        }
    }
    return std::nullopt;
}

}  // namespace trv
