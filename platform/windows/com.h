#pragma once

// Owners for what COM and OLE Automation hand out. Link ole32 and oleaut32.

#include <optional>

#include "platform/bytes.h"
#include "platform/windows/win32.h"

#include <oleauto.h>

namespace trv::os {

/// COM for the calling thread, for as long as the object lives.
class ComApartment {
public:
    explicit ComApartment(DWORD model = COINIT_MULTITHREADED) : m_result(CoInitializeEx(nullptr, model)) {}
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() {
        if (SUCCEEDED(m_result))
            CoUninitialize();
    }

    HRESULT Result() const { return m_result; }
    /// Also true on a thread that had already chosen the other model.
    explicit operator bool() const { return SUCCEEDED(m_result) || m_result == RPC_E_CHANGED_MODE; }

private:
    HRESULT m_result;
};

template <class Interface>
void ReleaseInterface(Interface* object) {
    object->Release();
}

/// One reference. The constructor adopts a reference; it does not add one.
template <class Interface>
class ComPtr : public Unique<Interface*, ReleaseInterface<Interface>> {
public:
    using Unique<Interface*, ReleaseInterface<Interface>>::Unique;

    Interface* operator->() const { return this->Get(); }
    void** PutVoid() { return reinterpret_cast<void**>(this->Put()); }

    HRESULT Create(REFCLSID classId, REFIID interfaceId, DWORD context = CLSCTX_INPROC_SERVER) {
        return CoCreateInstance(classId, nullptr, context, interfaceId, PutVoid());
    }
};

using Bstr = Unique<BSTR, SysFreeString>;
using SafeArray = Unique<SAFEARRAY*, SafeArrayDestroy>;

inline Bstr MakeBstr(std::wstring_view text) {
    return Bstr{SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))};
}

/// A null BSTR is the empty text.
inline std::wstring_view ViewOf(const Bstr& text) {
    return text ? std::wstring_view{text.Get(), SysStringLen(text.Get())} : std::wstring_view{};
}

class Variant : public VARIANT {
public:
    Variant() : VARIANT{} {}
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    ~Variant() { VariantClear(this); }
};

/// Replaces the value with an array of bytes; for no bytes, with the array type and no array.
inline HRESULT SetByteArray(VARIANT& value, ByteView bytes) {
    VariantClear(&value);
    value.vt = VT_ARRAY | VT_UI1;
    value.parray = nullptr;
    if (bytes.empty())
        return S_OK;
    value.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    if (!value.parray)
        return E_OUTOFMEMORY;
    CopyMemory(value.parray->pvData, bytes.data(), bytes.size());
    return S_OK;
}

/// Nothing unless the value is an array of bytes with one dimension that starts at index 0.
inline std::optional<Bytes> GetByteArray(const VARIANT& value) {
    SAFEARRAY* array = value.vt == (VT_ARRAY | VT_UI1) ? value.parray : nullptr;
    void* data = nullptr;
    if (!array || array->cDims != 1 || array->cbElements != 1 || array->rgsabound[0].lLbound != 0 ||
        FAILED(SafeArrayAccessData(array, &data)))
        return std::nullopt;
    Bytes bytes = ToBytes({static_cast<const uint8_t*>(data), array->rgsabound[0].cElements});
    SafeArrayUnaccessData(array);
    return bytes;
}

}  // namespace trv::os
