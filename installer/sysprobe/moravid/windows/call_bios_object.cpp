#include <mutex>

#include "installer/sysprobe/moravid/bios.h"
#include "installer/sysprobe/moravid/windows/server.h"
#include "platform/windows/com_object.h"

namespace trv::sysprobe {
namespace {

BiosAnswer CallBiosInTurn(const BiosCall& call, ByteView input) {
    static std::mutex mutex;
    const std::lock_guard lock{mutex};
    return CallBios(call, input);
}

class zvkCallBiosEx final : public os::ComObject<IzvkCallBiosEx, IID_IzvkCallBiosEx> {
public:
    STDMETHODIMP QueryInterface(REFIID id, void** object) override {
        return ComObject::QueryInterface(id == IID_IDispatch ? IID_IzvkCallBiosEx : id, object);
    }

    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        *count = 1;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** description) override {
        return index == 0 ? LoadInterfaceDescription(description) : DISP_E_BADINDEX;
    }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        os::ComPtr<ITypeInfo> description;
        const HRESULT result = LoadInterfaceDescription(description.Put());
        return FAILED(result) ? result : description->GetIDsOfNames(names, count, ids);
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* arguments, VARIANT* value,
                        EXCEPINFO* exception, UINT* badArgument) override {
        os::ComPtr<ITypeInfo> description;
        const HRESULT result = LoadInterfaceDescription(description.Put());
        return FAILED(result) ? result
                              : description->Invoke(this, id, flags, arguments, value, exception, badArgument);
    }

    STDMETHODIMP zvkExecMethodEx(ULONG command, ULONG type, ULONG inputSize, ULONG outputSize,
                                 ULONG* returnCode, VARIANT* in, VARIANT* out) override try {
        if (!returnCode || !in || !out)
            return E_POINTER;
        const Bytes input = os::GetByteArray(*in).value_or(Bytes{});
        if (input.size() != inputSize)
            return E_INVALIDARG;
        const BiosAnswer answer = CallBiosInTurn({command, type, outputSize}, input);
        if (Failed(answer.result))
            return static_cast<HRESULT>(answer.result);
        *returnCode = answer.returnCode;
        return os::SetByteArray(*out, answer.output);
    } catch (const std::exception&) {
        return E_OUTOFMEMORY;
    }
};

class Factory final : public os::ComObject<IClassFactory, IID_IClassFactory> {
public:
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID id, void** object) override {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        const os::ComPtr<IzvkCallBiosEx> instance{new (std::nothrow) zvkCallBiosEx};
        return instance ? instance->QueryInterface(id, object) : E_OUTOFMEMORY;
    }
    // A service runs until it is stopped, with or without clients.
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

}  // namespace

IClassFactory& CallBiosFactory() {
    // Its first reference is never released.
    static Factory factory;
    return factory;
}

}  // namespace trv::sysprobe
