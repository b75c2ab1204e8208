#include "installer/sysprobe/utility/system.h"

#include "platform/process.h"
#include "platform/windows/com.h"

#include <shlobj.h>

namespace trv::sysprobe {

using os::ToWide;
using os::WideToUtf8;

std::string RawCommandLine(int, char**) {
    const wchar_t* line = GetCommandLineW();
    return line ? WideToUtf8(line) : "";
}

std::string ProgramPath() {
    wchar_t path[520];
    const DWORD length = GetModuleFileNameW(nullptr, path, ARRAYSIZE(path));
    return length < ARRAYSIZE(path) ? WideToUtf8({path, length}) : "";
}

std::string ProgramNameAsStarted() {
    const auto words = os::CommandLine(0, nullptr);
    return words.empty() ? "" : words.front();
}

std::string UserAppDataFolder() {
    wchar_t path[MAX_PATH];
    return SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path) == S_OK
               ? WideToUtf8(path)
               : "";
}

void InitializeCom() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
}

void WriteEventLogEntry(std::string_view source, std::string_view warning) {
    const os::Unique<HANDLE, DeregisterEventSource> log{RegisterEventSourceW(nullptr, ToWide(source).c_str())};
    const std::wstring message = ToWide(warning);
    const wchar_t* strings[] = {message.c_str()};
    if (log)
        ReportEventW(log.Get(), EVENTLOG_WARNING_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr);
}

std::optional<std::array<uint16_t, 4>> FixedFileVersion(const std::string& path) {
    const std::wstring file = ToWide(path);
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), nullptr);
    Bytes block(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    if (size == 0 || !GetFileVersionInfoW(file.c_str(), 0, size, block.data()) ||
        !VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize) ||
        fixedSize < sizeof *fixed)
        return std::nullopt;
    return std::array{HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                      HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS)};
}

int QueryRegistryValue(const std::string& key, const std::string& name, size_t maxBytes, StoredValue& value) {
    os::RegistryKey opened;
    if (const LONG error = RegOpenKeyExW(HKEY_LOCAL_MACHINE, ToWide(key).c_str(), 0, KEY_READ, opened.Put()))
        return error;
    Bytes data(maxBytes);
    DWORD type = REG_NONE;
    auto size = static_cast<DWORD>(maxBytes);
    if (const LONG error =
            RegQueryValueExW(opened.Get(), ToWide(name).c_str(), nullptr, &type, data.data(), &size))
        return error;
    data.resize(size);
    value = {type == REG_DWORD, std::move(data)};
    return 0;
}

int QueryFirstSubkey(const std::string& key, std::string& name, bool& keyOpened) {
    os::RegistryKey opened;
    LONG error =
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, ToWide(key).c_str(), 0, KEY_ENUMERATE_SUB_KEYS, opened.Put());
    keyOpened = error == 0;
    wchar_t subkey[129]{};
    if (keyOpened)
        error = RegEnumKeyW(opened.Get(), 0, subkey, ARRAYSIZE(subkey));
    name = WideToUtf8(subkey);
    return error;
}

}  // namespace trv::sysprobe
