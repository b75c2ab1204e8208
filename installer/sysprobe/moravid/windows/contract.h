#pragma once

// What sysprobe and any helper service agree on.

#include "platform/windows/com.h"
#include "platform/windows/handles.h"

namespace trv::sysprobe {

constexpr wchar_t kServiceName[] = L"moravid";

constexpr CLSID CLSID_zvkCallBiosEx{
    0xF5539356, 0x2F02, 0x40D4, {0x99, 0x9E, 0xFA, 0x61, 0xF4, 0x5F, 0xE1, 0x2E}};
constexpr IID IID_IzvkCallBiosEx{0xD9CBB285, 0x1825, 0x4E6F, {0xBE, 0x8F, 0x32, 0x72, 0x36, 0x04, 0x18, 0x62}};

struct IzvkCallBiosEx : IDispatch {
    /// Both VARIANTs are byte arrays of exactly the stated sizes; for the size 0 the array is absent. A failure
    /// means that the BIOS was not called.
    virtual HRESULT STDMETHODCALLTYPE zvkExecMethodEx(ULONG dwCmd, ULONG dwType, ULONG dwSizeIn,
                                                      ULONG dwSizeOut, ULONG* lpdwRetCode, VARIANT* lpVarDataIn,
                                                      VARIANT* lpVarDataOut) = 0;
};

using os::ServiceHandle;

/// After a failure GetLastError() tells why.
inline ServiceHandle OpenHelperService(DWORD managerAccess, DWORD serviceAccess) {
    ServiceHandle manager{OpenSCManagerW(nullptr, nullptr, managerAccess)};
    ServiceHandle service{manager ? OpenServiceW(manager.Get(), kServiceName, serviceAccess) : nullptr};
    const DWORD error = GetLastError();
    manager.Reset();
    SetLastError(error);
    return service;
}

}  // namespace trv::sysprobe
