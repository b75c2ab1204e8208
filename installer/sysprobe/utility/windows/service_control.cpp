#include "installer/sysprobe/utility/windows/service_control.h"

#include "installer/sysprobe/moravid/windows/contract.h"
#include "installer/sysprobe/utility/log.h"
#include "installer/sysprobe/utility/registry_value.h"
#include "installer/sysprobe/utility/trim.h"
#include "installer/sysprobe/utility/windows/user_rights.h"
#include "platform/clock.h"

#include <shellapi.h>

namespace trv::sysprobe {

bool IsServiceRegistered() {
    return static_cast<bool>(OpenHelperService(GENERIC_READ, SERVICE_QUERY_CONFIG));
}

std::optional<std::string> GetRegImagePath() {
    const CzvkReg imagePath{"SYSTEM\\CurrentControlSet\\services\\moravid", "ImagePath"};
    std::string path;
    if (const int error = imagePath.GetStringValue(65536, path)) {
        LogError("%s Error reading ImagePath value: 0x%08lx.", "CmoravidClient::GetRegImagePath", error);
        return std::nullopt;
    }
    return TrimCharacter(path, '"');
}

uint32_t zvkGetServiceStatus() {
    const ServiceHandle service = OpenHelperService(GENERIC_READ, GENERIC_READ);
    SERVICE_STATUS status{};
    if (!service)
        LogError("zvkGetServiceStatus: OpenService for %s Failed. LastError: %ld", "moravid", GetLastError());
    else if (!QueryServiceStatus(service.Get(), &status))
        LogError("zvkGetServiceStatus: QueryServiceStatus for %s Failed. LastError: %ld", "moravid",
                 GetLastError());
    return status.dwCurrentState;
}

uint32_t zvkStartService() {
    if (zvkGetServiceStatus() != SERVICE_STOPPED)
        return 0;
    const ServiceHandle service = OpenHelperService(SC_MANAGER_ALL_ACCESS, SERVICE_ALL_ACCESS);
    if (!service)
        return GetLastError();
    if (!StartServiceW(service.Get(), 0, nullptr)) {
        const DWORD error = GetLastError();
        LogError("%s: StartService for :%s Failed, Handle: %ld, LastError = %ld",
                 "CmoravidClient::zvkStartService", "moravid", HandleToLong(service.Get()), error);
        return error;
    }

    SERVICE_STATUS status{};
    bool progressing = QueryServiceStatus(service.Get(), &status);
    while (progressing && status.dwCurrentState != SERVICE_RUNNING) {
        const DWORD checkPoint = status.dwCheckPoint;
        os::Sleep(status.dwWaitHint);
        progressing = QueryServiceStatus(service.Get(), &status) && status.dwCheckPoint > checkPoint;
    }
    return 0;
}

bool Execute(const std::string& file, const wchar_t* parameters) {
    constexpr auto kName = "CmoravidClient::Execute";
    const bool mustElevate = CzvkIsUser::IsVistaOrLater() && !CzvkIsUser::IsProcessElevated();
    if (mustElevate)
        LogInfo("%s: Non-elevated Vista detected - non-documented ShellExecute feature utilized", kName);
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(
        nullptr, mustElevate ? L"runas" : L"open", os::ToWide(file).c_str(), parameters, nullptr, SW_HIDE));
    if (result <= 32)
        LogError("%s: ShellExecute failed: %d", kName, static_cast<int>(result));
    return result > 32;
}

}  // namespace trv::sysprobe
