#pragma once

#include <atomic>

#include "platform/windows/com.h"

namespace trv::os {

/// IUnknown for an object with one interface. It is made with new, and starts with one reference.
template <class Interface, const IID& kId = Interface::kId>
class ComObject : public Interface {
public:
    virtual ~ComObject() = default;

    STDMETHODIMP QueryInterface(REFIID id, void** object) override {
        if (!object)
            return E_POINTER;
        *object = id == IID_IUnknown || id == kId ? static_cast<Interface*>(this) : nullptr;
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

    STDMETHODIMP_(ULONG) AddRef() override { return ++m_references; }

    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

private:
    std::atomic<ULONG> m_references{1};
};

}  // namespace trv::os
