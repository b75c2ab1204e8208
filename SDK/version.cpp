#include "SDK/version.h"

#include <cstdlib>
#include <vector>

#include "SDK/api_string.h"
#include "SDK/results.h"
#include "debuglog/log.h"
#include "platform/text.h"

namespace trv {
namespace {

MbnResult SplitVersion(const std::u16string& text, std::initializer_list<int*> outputs) {
    constexpr size_t kMaxLength = 100;
    const std::string rest = Narrow(text.substr(0, kMaxLength));
    std::vector<int> parts;
    for (size_t at = rest.find_first_not_of('.'); at != rest.npos;
         at = rest.find_first_not_of('.', rest.find('.', at))) {
        parts.push_back(std::atoi(&rest[at]));
        if (parts.size() <= outputs.size())
            Give(outputs.begin()[parts.size() - 1], parts.back());
    }
    if (parts.size() != outputs.size()) {
        LOG_AS("GetApiVersion", log::kError, "Incorrect version format (%ls)", text);
        return E_MBN_FAILURE;
    }
    LOG_AS("GetApiVersion", log::kInfo, "API version: %d.%d.%d.%d", parts[0], parts[1], parts[2], parts[3]);
    return MBN_OK;
}

}  // namespace
}  // namespace trv

trelvane::MbnResult trelvane::GetApiVersion(int* major, int* minor, int* third, int* fourth) {
    return trv::Guarded([&] {
        const auto text = trv::ReadLibraryVersion();
        return text ? trv::SplitVersion(*text, {major, minor, third, fourth}) : E_MBN_FAILURE;
    });
}
