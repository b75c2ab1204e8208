/*
 * Reads one text setting from the registry and turns a failure into a log line and an empty
 * optional.
 */
#include "debuglog/logged_setting.h"

#include "debuglog/log.h"
#include "platform/registry.h"

namespace trv {

std::optional<std::u16string> ReadLoggedSetting(const char* function, int component, std::string_view key,
                                                std::string_view name, size_t maxBytes) {
    std::u16string text;
    // A value that was read but is empty still comes back as a string; nullopt stands for a failed
    // read alone.
    const os::RegistryStatus status = os::ReadRegistry({key}, name, text, maxBytes);
    if (!status.keyOpened)
        log::Write(log::kError, component, function, "Failed to open registry (path %s, var %s). Error %d", key,
                   name, status.error);
    else if (!status)
        log::Write(log::kWarning, component, function, "Failed to read %s from registry. Error %d", name,
                   status.error);
    else
        return text;
    return std::nullopt;
}

}  // namespace trv
