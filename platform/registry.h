#pragma once

// The machine's settings: HKLM on Windows, registry.toml on the stand-in PC.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/event.h"

namespace trv::os {

enum class RegistryView { Bits32, Bits64, Native };

struct RegistryPath {
    std::string_view path;
    RegistryView view = RegistryView::Bits32;
};

/// Where the service, the client library and the log library keep their settings.
constexpr RegistryPath kProductKey{"Software\\Trelvane\\"};

constexpr int kErrorNotFound = 2;
constexpr int kErrorMoreData = 234;

struct RegistryStatus {
    int error = 0;  ///< The system's error code.
    bool keyOpened = true;
    explicit operator bool() const { return error == 0; }
};

// A read that fails leaves `value` as it was. `maxBytes` bounds the stored UTF-16 data, terminators included.
RegistryStatus ReadRegistry(RegistryPath key, std::string_view name, uint32_t& value);
RegistryStatus ReadRegistry(RegistryPath key, std::string_view name, uint64_t& value);
RegistryStatus ReadRegistry(RegistryPath key, std::string_view name, std::u16string& value,
                            size_t maxBytes = 65536);
RegistryStatus ReadRegistry(RegistryPath key, std::string_view name, std::vector<std::u16string>& value,
                            size_t maxBytes = 65536);

// A write never creates the key.
RegistryStatus WriteRegistry(RegistryPath key, std::string_view name, uint32_t value);
RegistryStatus WriteRegistry(RegistryPath key, std::string_view name, uint64_t value);
RegistryStatus WriteRegistry(RegistryPath key, std::string_view name, std::u16string_view value);
RegistryStatus WriteRegistry(RegistryPath key, std::string_view name, const std::vector<std::u16string>& value);

RegistryStatus CreateRegistryKey(RegistryPath key);
RegistryStatus DeleteRegistryValue(RegistryPath key, std::string_view name);

/// Sets an event when a value of a key may have changed.
class RegistryWatch {
public:
    /// `changed` must outlive the watch.
    RegistryWatch(RegistryPath key, Event& changed);
    ~RegistryWatch();

    /// Whether the key could be opened for the watch. Arm() reports a failure to open it too.
    RegistryStatus Opened() const;
    /// Asks for the next change. Call it on the thread that waits; a change before the call is not seen.
    RegistryStatus Arm();

private:
    struct Native;
    std::unique_ptr<Native> m_native;
};

}  // namespace trv::os
