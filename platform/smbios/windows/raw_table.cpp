#include "platform/smbios/raw_table.h"

#include "platform/windows/com.h"

#include <wbemidl.h>

namespace trv::os {
namespace {

SmbiosTable Failure(const char* step, HRESULT result) {
    return {.failedStep = step, .error = static_cast<uint32_t>(result)};
}

std::optional<uint32_t> NumberOf(IWbemClassObject& object, const wchar_t* property) {
    Variant value;
    if (FAILED(object.Get(property, 0, &value, nullptr, nullptr)) ||
        FAILED(VariantChangeType(&value, &value, 0, VT_UI4)))
        return std::nullopt;
    return value.ulVal;
}

SmbiosTable TableOf(IWbemClassObject& instance) {
    Variant value;
    if (const HRESULT result = instance.Get(L"SMBiosData", 0, &value, nullptr, nullptr); FAILED(result))
        return Failure("Get", result);
    auto data = GetByteArray(value);
    if (!data)
        return Failure("Get", DISP_E_TYPEMISMATCH);
    if (const auto size = NumberOf(instance, L"Size"); size && *size < data->size())
        data->resize(*size);
    return {.data = std::move(*data),
            .majorVersion = static_cast<uint8_t>(NumberOf(instance, L"SmbiosMajorVersion").value_or(0)),
            .minorVersion = static_cast<uint8_t>(NumberOf(instance, L"SmbiosMinorVersion").value_or(0))};
}

}  // namespace

SmbiosTable ReadSmbiosTable() {
    const ComApartment com;
    if (!com)
        return Failure("CoInitializeEx", com.Result());

    ComPtr<IWbemLocator> locator;
    HRESULT result = locator.Create(CLSID_WbemLocator, IID_IWbemLocator);
    if (FAILED(result))
        return Failure("CoCreateInstance", result);

    ComPtr<IWbemServices> services;
    result = locator->ConnectServer(MakeBstr(L"\\\\.\\root\\wmi").Get(), nullptr, nullptr, nullptr, 0, nullptr,
                                    nullptr, services.Put());
    if (FAILED(result))
        return Failure("ConnectServer", result);

    result = CoSetProxyBlanket(services.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                               RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    if (FAILED(result))
        return Failure("CoSetProxyBlanket", result);

    ComPtr<IEnumWbemClassObject> instances;
    result = services->CreateInstanceEnum(MakeBstr(L"MSSmBios_RawSMBiosTables").Get(), WBEM_FLAG_SHALLOW,
                                          nullptr, instances.Put());
    if (FAILED(result))
        return Failure("CreateInstanceEnum", result);

    ComPtr<IWbemClassObject> instance;
    ULONG count = 0;
    result = instances->Next(WBEM_INFINITE, 1, instance.Put(), &count);
    if (FAILED(result) || count == 0)
        return Failure("Next", result);
    return TableOf(*instance.Get());
}

}  // namespace trv::os
