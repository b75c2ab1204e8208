#pragma once

// Results, strings and the base of all objects.
//
// The n-th virtual method of a class is the n-th entry of its table under any compiler. That is why there are
// no virtual destructors and no overloads here, and why methods are only ever added in a derived class.

#include <stdint.h>

#ifdef _WIN32
// As <oleauto.h> declares them; link with oleaut32.
extern "C" __declspec(dllimport) wchar_t* __stdcall SysAllocStringLen(const wchar_t*, unsigned);
extern "C" __declspec(dllimport) void __stdcall SysFreeString(wchar_t*);
#define MBN_EXPORT extern "C"
#define MBN_TEXT(text) L##text
#else
#include <stdlib.h>
#include <string.h>
#define MBN_EXPORT extern "C" __attribute__((visibility("default")))
#define MBN_TEXT(text) u##text
#endif

// <winerror.h> has macros of these names, with the values of the Windows Mobile Broadband API.
#undef E_MBN_FAILURE
#undef E_MBN_PIN_REQUIRED
#undef E_MBN_SIM_NOT_INSERTED

namespace trelvane {

/// 0 is success and everything else a failure. Two failures are positive, so do not use SUCCEEDED().
using MbnResult = int32_t;

constexpr MbnResult MBN_OK = 0;
constexpr MbnResult MBN_ERROR_NOT_SUPPORTED = 50;
constexpr MbnResult MBN_ERROR_SERVICE_NOT_ACTIVE = 1062;  ///< The request could not be sent.
constexpr MbnResult E_MBN_ALREADY_CONNECTED_OR_CONNECTING = MbnResult(0x81700000);
constexpr MbnResult E_MBN_SIM_FAILURE = MbnResult(0x81700001);
constexpr MbnResult E_MBN_FAILURE = MbnResult(0x81700002);
constexpr MbnResult E_MBN_NO_PROFILE = MbnResult(0x81700003);
constexpr MbnResult E_MBN_INCORRECT_PASSWORD = MbnResult(0x81700004);
constexpr MbnResult E_MBN_PIN_REQUIRED = MbnResult(0x81700005);
constexpr MbnResult E_MBN_SIM_NOT_INSERTED = MbnResult(0x81700006);
constexpr MbnResult E_MBN_SMSC_ADDRESS_UNKNOWN = MbnResult(0x81700007);
constexpr MbnResult E_MBN_NO_SCAN_RESULT = MbnResult(0x81700008);
constexpr MbnResult E_MBN_NOT_CONNECTED = MbnResult(0x81700009);
constexpr MbnResult E_MBN_INVALID_PIN_LENGTH = MbnResult(0x81700010);
constexpr MbnResult E_MBN_MODULE_NOT_AVAILABLE = MbnResult(0x81700011);
constexpr MbnResult E_MBN_INVALID_INDEX = MbnResult(0x81700012);
constexpr MbnResult E_MBN_NO_VALID_DATA = MbnResult(0x81700013);
constexpr MbnResult E_MBN_AT_ERROR = MbnResult(0x81700014);
constexpr MbnResult E_MBN_TIMEOUT = MbnResult(0x81700015);
#ifndef E_NOTIMPL
constexpr MbnResult E_NOTIMPL = MbnResult(0x80004001);
constexpr MbnResult E_OUTOFMEMORY = MbnResult(0x8007000E);
constexpr MbnResult E_INVALIDARG = MbnResult(0x80070057);
#endif

// A string that the library gives out is an MbnString: UTF-16 with a NUL behind it and its size in bytes in
// front, which on Windows is a BSTR. A string that it takes is any UTF-16 text with a NUL; null is empty.
#ifdef _WIN32
using MbnChar = wchar_t;
using MbnString = MbnChar*;

inline MbnString MbnAllocString(const MbnChar* text, uint32_t length) {
    return SysAllocStringLen(text, length);
}
inline void MbnFreeString(MbnString text) {
    SysFreeString(text);
}
#else
using MbnChar = char16_t;
using MbnString = MbnChar*;

inline MbnString MbnAllocString(const MbnChar* text, uint32_t length) {
    const size_t size = length * sizeof(MbnChar);
    uint32_t* block = static_cast<uint32_t*>(calloc(1, sizeof(uint32_t) + size + sizeof(MbnChar)));
    if (!block)
        return nullptr;
    *block = static_cast<uint32_t>(size);
    if (text)
        memcpy(block + 1, text, size);
    return reinterpret_cast<MbnString>(block + 1);
}
inline void MbnFreeString(MbnString text) {
    if (text)
        free(reinterpret_cast<uint32_t*>(text) - 1);
}
#endif

/// The base of the objects. A factory gives null when memory has run out.
class IMbnBase {
public:
    /// Slot 0; does what Release() does.
    virtual void Destroy() = 0;
    /// False when the library could not start its thread. It does not tell whether the service runs.
    virtual bool IsValid() = 0;
    /// Frees the object, at any time and on any thread; completions that have not begun are dropped.
    /// Does nothing to an object from a GetInstance function.
    virtual void Release() = 0;

protected:
    ~IMbnBase() = default;
};

/// The version of the library itself. Does not block.
MBN_EXPORT MbnResult GetApiVersion(int* major, int* minor, int* third, int* fourth);

}  // namespace trelvane
