#include <atomic>
#include <mutex>

#include "installer/sysprobe/moravid/bios.h"
#include "installer/sysprobe/moravid/windows/server.h"

namespace trv::sysprobe {
namespace {

HRESULT HandOut(IUnknown* self, bool implemented, void** object) {
    if (!object)
        return E_POINTER;
    *object = implemented ? self : nullptr;
    if (!implemented)
        return E_NOINTERFACE;
    self->AddRef();
    return S_OK;
}

BiosAnswer CallBiosInTurn(const BiosCall& call, ByteView input) {
    static std::mutex mutex;
    const std::lock_guard lock{mutex};
    return CallBios(call, input);
}

class zvkCallBiosEx final : public IzvkCallBiosEx {
public:
    STDMETHODIMP QueryInterface(REFIID id, void** object) override {
        return HandOut(this, id == IID_IUnknown || id == IID_IDispatch || id == IID_IzvkCallBiosEx, object);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_references; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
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

private:
    std::atomic<ULONG> m_references = 1;
};

class Factory final : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID id, void** object) override {
        return HandOut(this, id == IID_IUnknown || id == IID_IClassFactory, object);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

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
    static Factory factory;
    return factory;
}

}  // namespace trv::sysprobe
