#include <algorithm>
#include <atomic>
#include <charconv>

#include "Service/link/transport.h"
#include "debuglog/log.h"
#include "platform/serial_port.h"

namespace trv {
namespace {

constexpr int kLogComponent = log::kTransport;

// How the older module's ports are described, by its maker and by the PC makers who sold it.
constexpr std::u16string_view kOlderModules[] = {
    u"Velmark K7720r Device Mgmt",
    u"Velmark K7720r Wireless Modem",
    u"Velmark K7720r Modem",
    u"Velmark K7720r NBX 1.0 Modem",
    u"Velmark K7720r NBX 1.0 Data Modem",
    u"Velmark K7720r NBX 1.0 Device Management",
    u"Velmark K7720r Mobile Broadband Minicard USB Modem",
    u"Velmark K7720r Mobile Broadband Minicard Modem",
    u"Velmark K7720r Mobile Broadband Minicard Data Modem",
    u"Velmark K7720r Mobile Broadband Minicard Device Management",
    u"Marwick K7720r Mobile Broadband Modem",
    u"Marwick K7720r Mobile Broadband Data Modem",
    u"Marwick K7720r Mobile Broadband Device Management",
    u"Brakton 7720 HSPA Mobile Broadband Minicard Modem",
    u"Brakton 7720 HSPA Mobile Broadband Minicard Modem 2",
    u"Brakton 7720 HSPA Mobile Broadband Minicard",
    u"K7720r Mobile Broadband Modem Port",
    u"K7720r Mobile Broadband Device Management",
    u"Brakton 7720 HSPA Mini-Card Modem",
    u"Brakton 7720 HSPA Mini-Card Device Management",
    u"MARWICK K7720r Mobile Broadband Modem",
    u"MARWICK K7720r Mobile Broadband Device Management",
};

std::atomic<bool> g_olderModule{false};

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
        for (const std::u16string_view older : kOlderModules) {
            if (TP_MatchPattern(port.description, older)) {
                g_olderModule = true;
                LOG_INFO("Running in back compatible mode, \"%S\"", older);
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
    return g_olderModule;
}

void TP_ForgetBrisel() {
    g_olderModule = false;
}

}  // namespace trv
