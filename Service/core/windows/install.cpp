#include <cstdio>

#include "Service/core/host.h"
#include "Service/core/service.h"
#include "platform/files.h"
#include "platform/windows/handles.h"

namespace trv {
namespace {

using os::ServiceHandle;

/// The service manager has no current directory to complete a path with.
std::wstring FullPath(const std::string& path) {
    std::wstring full(32768, L'\0');
    full.resize(
        GetFullPathNameW(os::ToWide(path).c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
    return full;
}

}  // namespace

int InstallCoreService(const std::string& programPath) {
    std::printf("\nInstalling Trelvane Service\n\n");
    if (!os::PathExists(programPath)) {
        std::printf("Invalid file name (%s)\n", programPath.c_str());
        return -1;
    }
    const std::wstring commandLine = L"\"" + FullPath(programPath) + L"\" servicemode";

    const ServiceHandle manager{OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE)};
    if (!manager) {
        if (const DWORD error = GetLastError(); error == ERROR_ACCESS_DENIED)
            std::printf("Failed to open SC Manager: Access Denied. Must be ran as Administrator\n");
        else
            std::printf("Failed to open SC Manager LastError=%lu\n", error);
        return 1;
    }
    const ServiceHandle service{
        CreateServiceW(manager.Get(), os::ToWide(kServiceName).c_str(), L"Trelvane Handler", SERVICE_ALL_ACCESS,
                       SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, commandLine.c_str(),
                       nullptr, nullptr, nullptr, nullptr, nullptr)};
    if (!service) {
        std::printf("Failed to Create Service\n\n");
        return 1;
    }
    std::printf("Trelvane Service installed successfully!!\n");
    return 0;
}

int RemoveCoreService() {
    const ServiceHandle manager{OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)};
    if (!manager) {
        std::printf("OpenSCManager failed (%lu)\n", GetLastError());
        return 1;
    }
    const ServiceHandle service{OpenServiceW(manager.Get(), os::ToWide(kServiceName).c_str(), DELETE)};
    if (!service) {
        const DWORD error = GetLastError();
        std::printf("OpenService failed (%lu)\n", error);
        // An uninstaller that runs twice has not failed.
        return error == ERROR_SERVICE_DOES_NOT_EXIST ? 0 : 1;
    }
    if (!DeleteService(service.Get())) {
        std::printf("DeleteService failed (%lu)\n", GetLastError());
        return 1;
    }
    std::printf("Service deleted successfully\n");
    return 0;
}

}  // namespace trv
