#include "installer/sysprobe/utility/moravid_client.h"

#include "installer/sysprobe/moravid/windows/contract.h"
#include "installer/sysprobe/utility/log.h"
#include "installer/sysprobe/utility/windows/service_control.h"
#include "platform/files.h"

namespace trv::sysprobe {
namespace {

std::string ErrorMessage(HRESULT result) {
    wchar_t text[256];
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK, nullptr,
        result, 0, text, ARRAYSIZE(text), nullptr);
    return os::WideToUtf8({text, length});
}

}  // namespace

std::string CmoravidClient::zvkGetTarnSharedDir() {
    wchar_t programFiles[MAX_PATH];
    const DWORD size = ExpandEnvironmentStringsW(L"%ProgramFiles%", programFiles, MAX_PATH);
    if (size == 0 || size > MAX_PATH || programFiles[0] == L'%')
        return "";
    const std::string folder = os::WideToUtf8(programFiles) + "\\Brakton\\Shared";
    if (os::CreateFolders(folder))
        return folder;
    LogError("%s Failed to create %s, LastError: dwLastError: %ld", "CmoravidClient::zvkGetTarnSharedDir",
             folder, GetLastError());
    return "";
}

BiosAnswer CmoravidClient::CallService(const BiosCall& call, ByteView input) const {
    constexpr auto kName = "CmoravidClient::zvkExecMethodEx";
    const os::ComApartment com;
    os::Variant in, out;
    HRESULT result = os::SetByteArray(in, input);
    if (SUCCEEDED(result))
        result = os::SetByteArray(out, Bytes(call.outputSize));
    if (FAILED(result)) {
        LogError("%s Writing Data failed. hr: 0x%08lX", kName, result);
        return {.result = static_cast<HResult>(result)};
    }

    os::ComPtr<IzvkCallBiosEx> bios;
    if (FAILED(bios.Create(CLSID_zvkCallBiosEx, IID_IzvkCallBiosEx, CLSCTX_ALL))) {
        LogError("%s Failed to get a Smart Pointer", kName);
        return {};
    }
    ULONG returnCode = kBiosNoAnswer;
    result = bios->zvkExecMethodEx(call.command, call.type, static_cast<ULONG>(input.size()), call.outputSize,
                                   &returnCode, &in, &out);
    if (FAILED(result)) {
        LogError("%s zvkCallBios->zvkExecMethodEx Exception. Error: 0x%08lX, ErrorMessage: %s", kName, result,
                 ErrorMessage(result));
        return {.result = static_cast<HResult>(result)};
    }
    return {static_cast<HResult>(result), returnCode, os::GetByteArray(out).value_or(Bytes{})};
}

bool CmoravidClient::IsRegisteredHere() const {
    if (!IsServiceRegistered())
        return false;
    const auto imagePath = GetRegImagePath();
    return !imagePath || lstrcmpiW(os::ToWide(*imagePath).c_str(), os::ToWide(m_servicePath).c_str()) == 0;
}

}  // namespace trv::sysprobe
