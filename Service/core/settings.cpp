#include "Service/core/settings.h"

#include "debuglog/log.h"
#include "debuglog/logged_setting.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace trv {
namespace {

constexpr int kLogComponent = log::kSettings;

constexpr size_t kMaxListBytes = 4000;

os::RegistryPath IntegerKey(std::string_view key) {
    return {key, key == CGlobalSettings::kWakeKey ? os::RegistryView::Bits64 : os::RegistryView::Bits32};
}

bool Opened(const char* operation, os::RegistryStatus status) {
    if (!status.keyOpened)
        LOG_AS(operation, log::kError, "Failed to open registry. Error %d", status.error);
    return status.keyOpened;
}

bool WasRead(const char* operation, std::string_view name, os::RegistryStatus status) {
    if (Opened(operation, status) && !status)
        LOG_AS(operation, log::kWarning, "Failed to read %s from registry. Error %d", name, status.error);
    return static_cast<bool>(status);
}

bool WasWritten(const char* operation, std::string_view name, os::RegistryStatus status) {
    if (Opened(operation, status) && !status)
        LOG_AS(operation, log::kError, "Failed to write %s to registry. Error %d", name, status.error);
    return static_cast<bool>(status);
}

}  // namespace

CGlobalSettings& CGlobalSettings::GetInstance() {
    static CGlobalSettings instance;
    return instance;
}

std::optional<int32_t> CGlobalSettings::GetInteger(std::string_view key, std::string_view name) {
    uint32_t value = 0;
    if (!WasRead("CGlobalSettings::GetInteger", name, os::ReadRegistry(IntegerKey(key), name, value)))
        return std::nullopt;
    return static_cast<int32_t>(value);
}

std::optional<int32_t> CGlobalSettings::ReadQuietly(const IntegerSetting& setting) {
    uint32_t value = 0;
    if (!os::ReadRegistry(IntegerKey(setting.key), setting.name, value))
        return std::nullopt;
    return static_cast<int32_t>(value);
}

bool CGlobalSettings::SetInteger(std::string_view key, std::string_view name, int32_t value) {
    return WasWritten("CGlobalSettings::SetInteger", name,
                      os::WriteRegistry(IntegerKey(key), name, static_cast<uint32_t>(value)));
}

std::optional<uint64_t> CGlobalSettings::GetInteger64(std::string_view name) {
    uint64_t value = 0;
    if (!WasRead("CGlobalSettings::GetInteger64", name, os::ReadRegistry({kServiceKey}, name, value)))
        return std::nullopt;
    return value;
}

bool CGlobalSettings::SetInteger64(std::string_view name, uint64_t value) {
    return WasWritten("CGlobalSettings::SetInteger64", name, os::WriteRegistry({kServiceKey}, name, value));
}

std::optional<std::u16string> CGlobalSettings::GetStringWithPath16(std::string_view key, std::string_view name,
                                                                   size_t maxBytes) {
    return ReadLoggedSetting("CGlobalSettings::GetStringWithPath16", kLogComponent, key, name, maxBytes);
}

bool CGlobalSettings::SetString16(std::string_view name, std::u16string_view text) {
    return WasWritten("CGlobalSettings::SetString16", name, os::WriteRegistry({kServiceKey}, name, text));
}

std::optional<std::string> CGlobalSettings::GetStringWithPath(std::string_view key, std::string_view name,
                                                              size_t maxBytes) {
    const auto text = GetStringWithPath16(key, name, maxBytes);
    return text ? std::optional{Narrow(*text)} : std::nullopt;
}

bool CGlobalSettings::SetString(std::string_view name, std::string_view text) {
    return SetString16(name, Widen(text));
}

const PatternList* CGlobalSettings::GetDeviceList(const ListSetting& setting,
                                                  std::optional<PatternList>& cache) {
    const std::string_view name = setting.name;
    const std::lock_guard lock{m_mutex};
    if (!cache) {
        PatternList list;
        if (!WasRead("CGlobalSettings::GetDeviceList", name,
                     os::ReadRegistry({kServiceKey}, name, list, kMaxListBytes))) {
            LOG_CRITICAL("No vaild %s found", name);
            return nullptr;
        }
        cache = std::move(list);
        LOG_ALLOCATION("Alloc alot @ %X", cache->data());
    }
    return &*cache;
}

}  // namespace trv
