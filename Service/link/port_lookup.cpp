#include <algorithm>
#include <charconv>

#include "Service/link/module_variant.h"
#include "Service/link/transport.h"
#include "debuglog/log.h"
#include "platform/serial_port.h"

namespace trv {
namespace {

constexpr int kLogComponent = log::kTransport;

}  // namespace

bool TP_MatchPattern(std::u16string_view pattern, std::u16string_view text) {
    for (; !pattern.empty(); pattern.remove_prefix(1)) {
        if (text.starts_with(pattern.front()))
            text.remove_prefix(1);
        else if (pattern.front() != u'*')
            return false;
        else
            text.remove_prefix(pattern.size() == 1 ? text.size()
                                                   : std::min(text.find(pattern[1]), text.size()));
    }
    return text.empty();
}

std::optional<std::string> EnumerateSerialPorts(const PatternList& patterns) {
    for (const os::SerialPortInfo& port : os::ListSerialPorts()) {
        const auto matches = [&port](const auto& pattern) {
            return TP_MatchPattern(pattern, port.description);
        };
        if (std::none_of(patterns.begin(), patterns.end(), matches))
            continue;
        LOG_INFO("Found device \"%S\"", port.description);
        for (const ModuleVariant* module : kDescribedModules) {
            for (const std::u16string_view description : module->descriptions) {
                if (TP_MatchPattern(port.description, description)) {
                    SetPresentModule(*module);
                    LOG_INFO("Running in back compatible mode, \"%S\"", description);
                }
            }
        }
        return port.name;
    }
    return std::nullopt;
}

TransportResult TP_GetDevicePortNumber(const PatternList* patterns, int32_t& number) {
    number = 0;
    if (!patterns)
        return TP_INVALID_PARAMETER;
    const std::string name = EnumerateSerialPorts(*patterns).value_or("");
    if (!name.starts_with("COM"))
        return TP_NO_DEVICE;
    std::from_chars(name.data() + 3, name.data() + name.size(), number);
    return TP_OK;
}

std::optional<std::string> TP_GetDeviceRegKey(const PatternList* patterns) {
    if (!patterns)
        return std::nullopt;
    for (const os::SerialPortInfo& port : os::ListSerialPorts()) {
        for (const std::u16string& pattern : *patterns) {
            if (TP_MatchPattern(pattern, port.description)) {
                LOG_INFO("Found device \"%S\"", port.description);
                return port.registryKey;
            }
        }
    }
    return std::nullopt;
}

bool TP_IsBrisel() {
    return PresentModule().backCompatible;
}

}  // namespace trv
