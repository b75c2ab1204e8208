#include "platform/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <toml++/toml.h>

#include <functional>
#include <mutex>
#include <sstream>

#include "platform/files.h"
#include "platform/posix/file_watch.h"
#include "platform/serial_port.h"
#include "platform/text.h"

namespace trv::os {
namespace {

constexpr char kFileName[] = "registry.toml";

// Windows' codes, since they end up in log lines.
constexpr int kErrorAccessDenied = 5;
constexpr int kErrorInvalidData = 13;
constexpr RegistryStatus kNoSuchKey{kErrorNotFound, false};
constexpr RegistryStatus kUnreadable{kErrorInvalidData, false};

/// Null when the file is not TOML. It is read every time, so that outside edits are seen.
std::shared_ptr<const toml::table> Load() {
    static std::mutex mutex;
    static std::string parsedText;
    static std::shared_ptr<const toml::table> parsed;

    std::string text = ReadFile(StandInPath(kFileName)).value_or("");
    const std::lock_guard lock{mutex};
    if (!parsed || text != parsedText) {
        try {
            parsed = std::make_shared<const toml::table>(toml::parse(text));
        } catch (const toml::parse_error&) {
            return nullptr;
        }
        parsedText = std::move(text);
    }
    return parsed;
}

std::string_view TableName(RegistryPath key) {
    return key.path.substr(0, key.path.find_last_not_of('\\') + 1);
}

/// The name as the table spells it: the registry ignores case.
std::string Spelling(const toml::table& table, std::string_view name) {
    for (const auto& entry : table) {
        if (EqualsNoCase(entry.first.str(), name))
            return std::string{entry.first.str()};
    }
    return std::string{name};
}

template <class Table>
Table* FindKey(Table& root, RegistryPath key) {
    return root[Spelling(root, TableName(key))].as_table();
}

/// The hardware key of a port is there as long as the port is, as on Windows, with or without values.
bool IsPresentDeviceKey(RegistryPath key) {
    const std::string_view name = TableName(key);
    for (const SerialPortInfo& port : ListSerialPorts()) {
        if (EqualsNoCase(port.registryKey, name))
            return true;
    }
    return false;
}

RegistryStatus Read(RegistryPath key, std::string_view name,
                    const std::function<int(const toml::node&)>& take) {
    const auto root = Load();
    if (!root)
        return kUnreadable;
    const toml::table* table = FindKey(*root, key);
    if (!table)
        return IsPresentDeviceKey(key) ? RegistryStatus{kErrorNotFound} : kNoSuchKey;
    const toml::node* node = table->get(Spelling(*table, name));
    return {node ? take(*node) : kErrorNotFound};
}

RegistryStatus Change(const std::function<RegistryStatus(toml::table&)>& edit) {
    const FileDescriptor lock{open(StandInPath("registry.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)};
    if (!lock || flock(lock.Get(), LOCK_EX) != 0)
        return kNoSuchKey;
    const auto stored = Load();
    if (!stored)
        return kUnreadable;

    toml::table root = *stored;
    if (const RegistryStatus status = edit(root); !status)
        return status;
    std::ostringstream text;
    text << root << '\n';
    return {WriteFileAtomically(StandInPath(kFileName), text.str()) ? 0 : kErrorAccessDenied};
}

template <class Value>
RegistryStatus Write(RegistryPath key, std::string_view name, const Value& value) {
    return Change([&](toml::table& root) {
        toml::table* table = FindKey(root, key);
        if (!table)
            return kNoSuchKey;
        table->insert_or_assign(Spelling(*table, name), value);
        return RegistryStatus{};
    });
}

size_t StoredBytes(const std::u16string& text) {
    return (text.size() + 1) * sizeof(char16_t);
}

}  // namespace

RegistryStatus ReadRegistry(RegistryPath key, std::string_view name, uint64_t& value) {
    return Read(key, name, [&](const toml::node& node) {
        if (!node.is_integer())
            return kErrorMoreData;
        value = node.as_integer()->get();
        return 0;
    });
}

RegistryStatus ReadRegistry(RegistryPath key, std::string_view name, uint32_t& value) {
    uint64_t wide = 0;
    if (const RegistryStatus status = ReadRegistry(key, name, wide); !status)
        return status;
    if (const auto number = static_cast<int64_t>(wide); number < INT32_MIN || number > UINT32_MAX)
        return {kErrorMoreData};
    value = static_cast<uint32_t>(wide);
    return {};
}

RegistryStatus ReadRegistry(RegistryPath key, std::string_view name, std::u16string& value, size_t maxBytes) {
    return Read(key, name, [&](const toml::node& node) {
        if (!node.is_string())
            return kErrorInvalidData;
        std::u16string text = FromUtf8(node.as_string()->get());
        if (StoredBytes(text) > maxBytes)
            return kErrorMoreData;
        value = std::move(text);
        return 0;
    });
}

RegistryStatus ReadRegistry(RegistryPath key, std::string_view name, std::vector<std::u16string>& value,
                            size_t maxBytes) {
    return Read(key, name, [&](const toml::node& node) {
        if (!node.is_array())
            return kErrorInvalidData;
        std::vector<std::u16string> texts;
        size_t bytes = sizeof(char16_t);
        for (const toml::node& item : *node.as_array())
            bytes += StoredBytes(texts.emplace_back(FromUtf8(item.value_or(std::string{}))));
        if (bytes > maxBytes)
            return kErrorMoreData;
        value = std::move(texts);
        return 0;
    });
}

RegistryStatus WriteRegistry(RegistryPath key, std::string_view name, uint32_t value) {
    return Write(key, name, int64_t{value});
}

RegistryStatus WriteRegistry(RegistryPath key, std::string_view name, uint64_t value) {
    return Write(key, name, static_cast<int64_t>(value));
}

RegistryStatus WriteRegistry(RegistryPath key, std::string_view name, std::u16string_view value) {
    return Write(key, name, ToUtf8(value));
}

RegistryStatus WriteRegistry(RegistryPath key, std::string_view name,
                             const std::vector<std::u16string>& value) {
    toml::array texts;
    for (const auto& text : value)
        texts.push_back(ToUtf8(text));
    return Write(key, name, texts);
}

RegistryStatus CreateRegistryKey(RegistryPath key) {
    return Change([key](toml::table& root) {
        root.insert(Spelling(root, TableName(key)), toml::table{});
        return RegistryStatus{};
    });
}

RegistryStatus DeleteRegistryValue(RegistryPath key, std::string_view name) {
    return Change([&](toml::table& root) {
        toml::table* table = FindKey(root, key);
        return table ? RegistryStatus{table->erase(Spelling(*table, name)) ? 0 : kErrorNotFound} : kNoSuchKey;
    });
}

// Any change of the file counts as a change of the key.
struct RegistryWatch::Native {
    std::string path;
    FileWatch file;
};

RegistryWatch::RegistryWatch(RegistryPath key, Event& changed)
    : m_native(new Native{std::string{key.path}, {kFileName, changed}}) {}

RegistryWatch::~RegistryWatch() = default;

RegistryStatus RegistryWatch::Opened() const {
    const auto root = Load();
    if (root && !FindKey(*root, {m_native->path}) && !IsPresentDeviceKey({m_native->path}))
        return kNoSuchKey;
    return {};
}

RegistryStatus RegistryWatch::Arm() {
    if (const RegistryStatus opened = Opened(); !opened)
        return opened;
    return {m_native->file.IsWatching() ? 0 : kErrorAccessDenied};
}

}  // namespace trv::os
