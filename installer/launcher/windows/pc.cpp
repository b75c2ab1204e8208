#include "installer/launcher/pc.h"

#include "platform/windows/handles.h"

#include <shellapi.h>
#include <userenv.h>

namespace trv::launcher::pc {
namespace {

using os::ToWide;

/// Nothing when the device has none.
std::optional<std::string> FirstHardwareId(HDEVINFO devices, SP_DEVINFO_DATA& device) {
    std::wstring ids;
    DWORD needed = 0;
    while (!SetupDiGetDeviceRegistryPropertyW(devices, &device, SPDRP_HARDWAREID, nullptr,
                                              reinterpret_cast<BYTE*>(ids.data()),
                                              static_cast<DWORD>(ids.size() * sizeof(wchar_t)), &needed)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return std::nullopt;
        ids.assign(needed / sizeof(wchar_t) + 1, L'\0');
    }
    return os::WideToUtf8(ids.c_str());
}

}  // namespace

std::string NativePath(const std::string& path) {
    return path;
}

std::string WindowsFolder() {
    wchar_t path[MAX_PATH]{};
    ExpandEnvironmentStringsForUserW(nullptr, L"%WINDIR%", path, MAX_PATH);
    return os::WideToUtf8(path);
}

std::string SystemFolder() {
    wchar_t path[MAX_PATH]{};
    GetSystemDirectoryW(path, MAX_PATH);
    return os::WideToUtf8(path);
}

std::optional<bool> Is64BitWindows() {
    if (sizeof(void*) == 8)
        return true;
    // XP has it only from service pack 2 on.
    const auto found =
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32"), "IsWow64Process"));
    const auto isWow64Process = reinterpret_cast<BOOL(WINAPI*)(HANDLE, BOOL*)>(found);
    BOOL emulated = FALSE;
    if (isWow64Process && !isWow64Process(GetCurrentProcess(), &emulated))
        return std::nullopt;
    return emulated != FALSE;
}

std::optional<std::vector<std::string>> FirstHardwareIds() {
    const HDEVINFO listed = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
    if (listed == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const os::DeviceInfoList devices{listed};

    std::vector<std::string> ids;
    SP_DEVINFO_DATA device{.cbSize = sizeof device};
    for (DWORD index = 0; SetupDiEnumDeviceInfo(devices.Get(), index, &device); ++index) {
        if (auto id = FirstHardwareId(devices.Get(), device))
            ids.push_back(std::move(*id));
    }
    if (const DWORD error = GetLastError(); error != NO_ERROR && error != ERROR_NO_MORE_ITEMS)
        return std::nullopt;
    return ids;
}

bool CopyOver(const std::string& source, const std::string& destination) {
    const std::wstring target = ToWide(destination);
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!CopyFileW(ToWide(source).c_str(), target.c_str(), FALSE))
        return false;
    // A file from a CD arrives read-only.
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    return true;
}

bool CopyFolder(const std::string& source, const std::string& destination) {
    // Both are lists, which end in a second null.
    const std::wstring from = ToWide(source) + L'\0';
    const std::wstring to = ToWide(destination) + L'\0';
    SHFILEOPSTRUCTW operation{
        .wFunc = FO_COPY,
        .pFrom = from.c_str(),
        .pTo = to.c_str(),
        .fFlags = FOF_MULTIDESTFILES | FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR};
    return SHFileOperationW(&operation) == 0;
}

std::optional<Program> Program::Start(const std::string& path, const std::string& parameters) {
    const std::wstring file = ToWide(path);
    const std::wstring arguments = ToWide(parameters);
    SHELLEXECUTEINFOW start{.cbSize = sizeof start,
                            .fMask = SEE_MASK_NOCLOSEPROCESS,
                            .lpFile = file.c_str(),
                            .lpParameters = arguments.c_str(),
                            .nShow = SW_SHOW};
    if (!ShellExecuteExW(&start) || !start.hProcess)
        return std::nullopt;
    return Program{reinterpret_cast<intptr_t>(start.hProcess)};
}

uint32_t Program::Wait(uint32_t timeoutMs) const {
    const auto process = reinterpret_cast<HANDLE>(m_process.Get());
    WaitForSingleObject(process, timeoutMs);
    DWORD exitCode = kStillActive;
    GetExitCodeProcess(process, &exitCode);
    return exitCode;
}

void Program::Close(intptr_t process) {
    CloseHandle(reinterpret_cast<HANDLE>(process));
}

}  // namespace trv::launcher::pc
