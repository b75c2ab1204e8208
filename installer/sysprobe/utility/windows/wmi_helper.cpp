#include "installer/sysprobe/utility/wmi_helper.h"

#include "installer/sysprobe/utility/log.h"
#include "installer/sysprobe/utility/moravid_client.h"
#include "installer/sysprobe/utility/windows/service_control.h"
#include "installer/sysprobe/windows/resource.h"
#include "platform/files.h"
#include "platform/windows/com.h"

#include <shlobj.h>

namespace trv::sysprobe {
namespace {

constexpr int kInstallTries = 10;
constexpr uint32_t kRegistrationMs = 3000;
constexpr uint32_t kRemovalMs = 5000;
constexpr int kDeleteTries = 20;
constexpr uint32_t kDeletePauseMs = 500;
constexpr std::string_view kFolderPrefix = "moravid-{";

bool IsWow64() {
    const auto isWow64Process = reinterpret_cast<BOOL(WINAPI*)(HANDLE, BOOL*)>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32"), "IsWow64Process")));
    BOOL wow64 = FALSE;
    if (isWow64Process && !isWow64Process(GetCurrentProcess(), &wow64))
        LogError("%s fnIsWow64Process failed LastError: %ld", "CzvkWmiHelper::IsWow64", GetLastError());
    return wow64;
}

/// The helper runs as the system, so no user may be able to replace it or any folder above it: hence a new
/// folder under Program Files. Empty on failure.
std::string CreateRunFolder() {
    wchar_t programFiles[MAX_PATH];
    wchar_t unique[40];
    GUID guid;
    os::Security administrators{L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"};
    if (SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, programFiles) != S_OK ||
        FAILED(CoCreateGuid(&guid)) || !StringFromGUID2(guid, unique, ARRAYSIZE(unique)) ||
        !administrators.Get())
        return "";

    const std::wstring parent = std::wstring{programFiles} + L"\\Brakton";
    if (!CreateDirectoryW(parent.c_str(), nullptr) && GetLastError() == ERROR_ALREADY_EXISTS)
        LogInfo("CreateLogFile: CreateDirectory: already exist\n");
    const std::wstring folder = parent + L"\\" + os::ToWide(kFolderPrefix) + (unique + 1);
    if (CreateDirectoryW(folder.c_str(), administrators.Get()))
        return os::WideToUtf8(folder);
    LogError("CreateLogFile: CreateDirectory FAILED: %ld\n", GetLastError());
    return "";
}

std::string NameOfFolder(const std::string& folder) {
    return folder.substr(folder.rfind('\\') + 1);
}

/// An event of this name exists for as long as the run that made the folder.
std::wstring InUseName(const std::string& folder) {
    return L"Global\\" + os::ToWide(NameOfFolder(folder));
}

/// A registration is someone else's, unless a run of this program that was cut short left it behind.
bool IsNameTaken() {
    if (!IsServiceRegistered())
        return false;
    const std::string folder = os::FolderOf(GetRegImagePath().value_or(""));
    return !NameOfFolder(folder).starts_with(kFolderPrefix) ||
           os::Handle{OpenEventW(SYNCHRONIZE, FALSE, InUseName(folder).c_str())} ||
           GetLastError() != ERROR_FILE_NOT_FOUND;
}

bool zvkGetFileFromResource(const std::string& path) {
    constexpr auto kName = "CzvkWmiHelper::zvkGetFileFromResource";
    const HMODULE module = os::ThisModule();
    const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(IDR_HELPER), MAKEINTRESOURCEW(RT_PROGRAM));
    const void* image = resource ? LockResource(LoadResource(module, resource)) : nullptr;
    const DWORD size = image ? SizeofResource(module, resource) : 0;
    if (size == 0) {
        LogError("%s: FindResource Failed: %ld", kName, GetLastError());
        return false;
    }

    const os::Handle file = os::FileHandle(CreateFileW(os::ToWide(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        LogError("%s: CreateFile Failed: Error: %ld", kName, GetLastError());
        return false;
    }
    DWORD written = 0;
    if (WriteFile(file.Get(), image, size, &written, nullptr) && written == size)
        return true;
    LogError("%s: Write File Failed dwBytesWritten: %ld, dwImageSize:%ld, Error: %ld", kName, written, size,
             GetLastError());
    return false;
}

bool InstallMoravidService(const CmoravidClient& client) {
    constexpr auto kName = "CmoravidClient::InstallMoravidService";
    for (int attempt = 1; attempt <= kInstallTries; ++attempt) {
        LogInfo("%s Install Moravid Service try #%d", kName, attempt);
        if (!Execute(client.ServicePath(), L"/Service"))
            continue;
        os::Sleep(kRegistrationMs);
        if (client.IsInstalled()) {
            LogInfo("%s Install Moravid Service installed successfully", kName);
            break;
        }
    }
    return client.IsInstalled();
}

/// On a busy PC the helper may still be running when its time is up.
bool RemoveProgram(const std::string& path) {
    for (int attempt = 1; !os::RemoveFile(path); ++attempt) {
        if (attempt == kDeleteTries || !os::PathExists(path))
            return false;
        os::Sleep(kDeletePauseMs);
    }
    return true;
}

}  // namespace

struct CzvkWmiHelper::Installation {
    explicit Installation(const std::string& runFolder)
        : folder(runFolder),
          inUse(CreateEventW(nullptr, TRUE, FALSE, InUseName(folder).c_str())),
          client(folder) {}
    ~Installation() { RemoveDirectoryW(os::ToWide(folder).c_str()); }

    std::string folder;
    os::Handle inUse;
    CmoravidClient client;
    bool extracted = false;
};

CzvkWmiHelper::CzvkWmiHelper() {
    LogInfo("%s Constructor, Wow64: %ld", "CzvkWmiHelper::CzvkWmiHelper", IsWow64());
    if (const std::string folder = CreateRunFolder(); !folder.empty())
        m_installation = std::make_unique<Installation>(folder);
}

CzvkWmiHelper::~CzvkWmiHelper() {
    m_installation.reset();
    LogInfo("%s Destructor Completed", "CzvkWmiHelper::~CzvkWmiHelper");
}

int CzvkWmiHelper::zvkInstallWmiServiceFromResource() {
    constexpr auto kName = "CzvkWmiHelper::zvkInstallWmiServiceFromResource";
    if (!m_installation) {
        LogError("%s: WMI Client Pointer Error: NULL", kName);
        return -1;
    }
    if (IsNameTaken()) {
        LogError("%s: another copy of the service is registered and is left alone", kName);
        return -1;
    }

    const std::string& path = m_installation->client.ServicePath();
    if (os::PathExists(path))
        LogInfo("%s: file exist on target system\n", "CzvkWmiHelper::zvkDoesFileExist");
    else
        LogInfo("%s: file %s NOT found\n", "CzvkWmiHelper::zvkDoesFileExist", path);
    m_installation->extracted = zvkGetFileFromResource(path);
    if (!m_installation->extracted) {
        LogError("%s Failed to Install ZVKWMI Service: Failed to extract Service from Resource", kName);
        return -1;
    }
    if (!InstallMoravidService(m_installation->client))
        return -1;
    zvkStartService();
    return 0;
}

int CzvkWmiHelper::zvkUninstallWmiServiceFromResource() {
    constexpr auto kName = "CzvkWmiHelper::zvkUninstallWmiServiceFromResource";
    if (!m_installation) {
        LogError("%s: WMI Client Pointer Error: NULL", kName);
        return -1;
    }
    const CmoravidClient& client = m_installation->client;
    // Another run may have taken the name since the file was written.
    const bool started = m_installation->extracted && (client.IsInstalled() || !IsNameTaken()) &&
                         Execute(client.ServicePath(), L"/UnRegServer");
    if (started)
        os::Sleep(kRemovalMs);
    const bool removed = RemoveProgram(client.ServicePath());
    LogInfo("%s Deleting file: %s (%s)", kName, client.ServicePath(), removed ? "Success" : "Failed");
    return started ? 0 : -1;
}

}  // namespace trv::sysprobe
