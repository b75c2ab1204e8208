#include "installer/sysprobe/moravid/windows/server.h"
#include "platform/clock.h"

namespace trv::sysprobe {
namespace {

constexpr uint32_t kStopTimeoutMs = 10000;
constexpr uint32_t kStopPollMs = 50;

/// Whoever may call the helper can switch radios, so that is left to administrators and the system. 0x0B is
/// the right to execute, locally, and to activate locally.
constexpr wchar_t kWhoMayCall[] = L"O:BAG:BAD:(A;;0x0B;;;SY)(A;;0x0B;;;BA)";

std::wstring TextOf(const GUID& id) {
    wchar_t text[40];
    StringFromGUID2(id, text, ARRAYSIZE(text));
    return text;
}

std::wstring AppKey() {
    return L"Software\\Classes\\AppID\\" + TextOf(kAppId);
}

std::wstring ClassKey() {
    return L"Software\\Classes\\CLSID\\" + TextOf(CLSID_zvkCallBiosEx);
}

bool SetValue(const std::wstring& path, const wchar_t* name, DWORD type, const void* data, size_t size) {
    os::RegistryKey key;
    return RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Put(),
                           nullptr) == 0 &&
           RegSetValueExW(key.Get(), name, 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size)) ==
               0;
}

bool SetText(const std::wstring& path, const wchar_t* name, const std::wstring& text) {
    return SetValue(path, name, REG_SZ, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

bool SetPermission(const wchar_t* name) {
    os::Security security{kWhoMayCall};
    void* descriptor = security.Get() ? security.Get()->lpSecurityDescriptor : nullptr;
    return descriptor &&
           SetValue(AppKey(), name, REG_BINARY, descriptor, GetSecurityDescriptorLength(descriptor));
}

bool RegisterComClass() {
    return SetPermission(L"LaunchPermission") && SetPermission(L"AccessPermission") &&
           SetText(AppKey(), L"LocalService", kServiceName) && SetText(ClassKey(), nullptr, L"zvkCallBiosEx") &&
           SetText(ClassKey(), L"AppID", TextOf(kAppId));
}

void Stop(const ServiceHandle& service) {
    const uint32_t start = os::TickCount();
    SERVICE_STATUS status{};
    while (QueryServiceStatus(service.Get(), &status) && status.dwCurrentState != SERVICE_STOPPED &&
           os::TickCount() - start < kStopTimeoutMs) {
        if (status.dwCurrentState == SERVICE_RUNNING)
            ControlService(service.Get(), SERVICE_CONTROL_STOP, &status);
        os::Sleep(kStopPollMs);
    }
}

bool RegisterService() {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    const std::wstring quoted = L'"' + path + L'"';

    if (const ServiceHandle earlier = OpenHelperService(SC_MANAGER_CONNECT, SERVICE_ALL_ACCESS)) {
        Stop(earlier);
        return ChangeServiceConfigW(earlier.Get(), SERVICE_NO_CHANGE, SERVICE_DEMAND_START, SERVICE_NO_CHANGE,
                                    quoted.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    const ServiceHandle manager{OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE)};
    return manager &&
           ServiceHandle{CreateServiceW(manager.Get(), kServiceName, kServiceName, SERVICE_QUERY_STATUS,
                                        SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                        quoted.c_str(), nullptr, nullptr, L"RPCSS\0", nullptr, nullptr)};
}

}  // namespace

bool RegisterServer() {
    // The service comes last: once it is there, clients take the rest for granted.
    return RegisterTypeLibrary() && RegisterComClass() && RegisterService();
}

bool UnregisterServer() {
    bool removed = true;
    if (const ServiceHandle service = OpenHelperService(SC_MANAGER_CONNECT, SERVICE_ALL_ACCESS)) {
        Stop(service);
        removed = DeleteService(service.Get());
    }
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, ClassKey().c_str());
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, AppKey().c_str());
    UnregisterTypeLibrary();
    return removed;
}

}  // namespace trv::sysprobe
