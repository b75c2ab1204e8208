#include "installer/sysprobe/utility/system.h"

#include <toml++/toml.h>

#include <cerrno>
#include <climits>

#include "platform/files.h"
#include "platform/format.h"
#include "platform/posix/stand_in.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace trv::sysprobe {
namespace {

constexpr int kErrorNoMoreItems = 259;

Bytes BytesAt(const void* data, size_t size) {
    return ToBytes({static_cast<const uint8_t*>(data), size});
}

toml::table ReadRegistryFile() {
    try {
        return toml::parse(os::ReadFile(os::StandInPath("registry.toml")).value_or(""));
    } catch (const toml::parse_error&) {
        return {};
    }
}

}  // namespace

std::string RawCommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 0; i < argc; ++i)
        line += i == 0 ? Format("\"%s\"", argv[i]) : Format(" %s", argv[i]);
    return line;
}

std::string ProgramPath() {
    char path[PATH_MAX];
    return realpath("/proc/self/exe", path) ? path : "";
}

std::string ProgramNameAsStarted() {
    return program_invocation_name;
}

std::string UserAppDataFolder() {
    return os::StandInPath("AppData");
}

void InitializeCom() {}

void WriteEventLogEntry(std::string_view source, std::string_view warning) {
    if (const auto log = os::AppendFile::Open(os::StandInPath("eventlog.txt")))
        log->Append(Format("%s: %s\n", source, warning));
}

std::optional<std::array<uint16_t, 4>> FixedFileVersion(const std::string&) {
    return std::nullopt;
}

int QueryRegistryValue(const std::string& key, const std::string& name, size_t maxBytes, StoredValue& value) {
    if (uint32_t number = 0; os::ReadRegistry({key}, name, number)) {
        value = {true, BytesAt(&number, sizeof number)};
        return 0;
    }
    std::u16string text;
    const os::RegistryStatus status = os::ReadRegistry({key}, name, text, maxBytes);
    if (status)
        value = {false, BytesAt(text.c_str(), (text.size() + 1) * sizeof(char16_t))};
    return status.error;
}

int QueryFirstSubkey(const std::string& key, std::string& name, bool& keyOpened) {
    keyOpened = false;
    const toml::table registry = ReadRegistryFile();
    for (const auto& entry : registry) {
        const std::string path = std::string{entry.first.str()} + '\\';
        if (FindNoCase(path, key + '\\') != 0)
            continue;
        keyOpened = true;
        const std::string below = path.substr(key.size() + 1);
        name = below.substr(0, below.find('\\'));
        if (!name.empty())
            return 0;
    }
    return keyOpened ? kErrorNoMoreItems : os::kErrorNotFound;
}

}  // namespace trv::sysprobe
