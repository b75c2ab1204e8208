#include "platform/mobile_broadband/windows/calls.h"

#include "platform/format.h"

namespace trv::os {
namespace {

std::string Describe(HRESULT result) {
    wchar_t text[512];
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        result, 0, text, std::size(text), nullptr);
    if (length == 0)
        return Format("Unknown error 0x%X", result);
    const std::wstring_view message{text, length};
    return ToAnsi(FromWide(message.substr(0, message.find_last_not_of(L"\r\n") + 1)));
}

}  // namespace

ComError::ComError(HRESULT result) : std::runtime_error(Describe(result)) {}

std::span<IUnknown* const> ObjectsOf(const SafeArray& list) {
    if (!list)
        return {};
    SAFEARRAY* array = list.Get();
    if (VARTYPE type = VT_EMPTY;
        FAILED(SafeArrayGetVartype(array, &type)) || type != VT_UNKNOWN || array->cDims != 1)
        throw std::invalid_argument{"not a list of objects"};
    return {static_cast<IUnknown* const*>(array->pvData), array->rgsabound[0].cElements};
}

}  // namespace trv::os
