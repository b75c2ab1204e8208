// moravid: a Windows service that is also the local COM server of zvkCallBiosEx.

#include "installer/sysprobe/moravid/windows/server.h"
#include "platform/process.h"

namespace trv::sysprobe {
namespace {

constexpr DWORD kStartHintMs = 500;

os::Event stopRequested{os::Event::ManualReset};

void WINAPI OnControl(DWORD control) {
    if (control == SERVICE_CONTROL_STOP)
        stopRequested.Set();
}

void Report(SERVICE_STATUS_HANDLE service, DWORD state, HRESULT result = S_OK) {
    SERVICE_STATUS status{.dwServiceType = SERVICE_WIN32_OWN_PROCESS, .dwCurrentState = state};
    if (state == SERVICE_START_PENDING)
        status.dwWaitHint = kStartHintMs;
    if (state == SERVICE_RUNNING)
        status.dwControlsAccepted = SERVICE_ACCEPT_STOP;
    if (FAILED(result)) {
        status.dwWin32ExitCode = ERROR_SERVICE_SPECIFIC_ERROR;
        status.dwServiceSpecificExitCode = result;
    }
    SetServiceStatus(service, &status);
}

HRESULT Serve(SERVICE_STATUS_HANDLE service) {
    // Registering the class may start COM's own service, which has to wait until this one has reported.
    Report(service, SERVICE_START_PENDING);
    const os::ComApartment com;
    if (!com)
        return com.Result();
    // Takes the access rights from the AppID key.
    GUID appId = kAppId;
    HRESULT result = CoInitializeSecurity(&appId, 0, nullptr, nullptr, 0, 0, nullptr, EOAC_APPID, nullptr);
    DWORD registration = 0;
    if (SUCCEEDED(result)) {
        result = CoRegisterClassObject(CLSID_zvkCallBiosEx, &CallBiosFactory(), CLSCTX_LOCAL_SERVER,
                                       REGCLS_MULTIPLEUSE, &registration);
    }
    if (FAILED(result))
        return result;
    Report(service, SERVICE_RUNNING);
    stopRequested.Wait();
    return CoRevokeClassObject(registration);
}

void WINAPI ServiceMain(DWORD, wchar_t**) {
    if (const SERVICE_STATUS_HANDLE service = RegisterServiceCtrlHandlerW(kServiceName, OnControl))
        Report(service, SERVICE_STOPPED, Serve(service));
}

bool Run(std::string_view option) {
    if (EqualsNoCase(option, "/Service") || EqualsNoCase(option, "/UnRegServer")) {
        const os::ComApartment com;
        return EqualsNoCase(option, "/Service") ? RegisterServer() : UnregisterServer();
    }
    const SERVICE_TABLE_ENTRYW services[] = {{const_cast<wchar_t*>(kServiceName), ServiceMain}, {}};
    return StartServiceCtrlDispatcherW(services);
}

}  // namespace
}  // namespace trv::sysprobe

int main(int argc, char** argv) {
    const auto words = trv::os::CommandLine(argc, argv);
    return trv::sysprobe::Run(words.size() > 1 ? words[1] : "") ? 0 : 1;
}
