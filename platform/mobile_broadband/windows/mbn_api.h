#pragma once

// The little that the host helpers use of the Mobile Broadband API of Windows 7, for which MinGW has no header.
// An interface is declared up to the last method that is called; the slots before that are only counted. The
// namespace keeps these apart from the client library's classes of the same names.

#include "platform/windows/com.h"

namespace MbnApi {

constexpr GUID ClassId(unsigned long first) {
    return {first, 0x4418, 0x11DD, {0x90, 0xED, 0x00, 0x1C, 0x25, 0x7C, 0xCF, 0xF1}};
}
constexpr GUID InterfaceId(unsigned long first, unsigned short second) {
    return {first, second, 0x4BBB, {0xAA, 0xEE, 0x33, 0x8E, 0x36, 0x8A, 0xF6, 0xFA}};
}

constexpr CLSID MbnInterfaceManager = ClassId(0xBDFEE05B);
constexpr CLSID MbnConnectionManager = ClassId(0xBDFEE05C);

enum ActivationState : int { kNone, kActivated, kActivating, kDeactivated, kDeactivating };

struct IMbnInterface : IUnknown {
    static constexpr IID kId = InterfaceId(0xDCBBBAB6, 0x2001);
};

struct IMbnInterfaceManager : IUnknown {
    static constexpr IID kId = InterfaceId(0xDCBBBAB6, 0x201B);
    STDMETHOD(Slot3)() = 0;
    STDMETHOD(GetInterfaces)(SAFEARRAY** interfaces) = 0;
};

struct IMbnVendorSpecificOperation : IUnknown {
    static constexpr IID kId = InterfaceId(0xDCBBBAB6, 0x2019);
    STDMETHOD(SetVendorSpecific)(SAFEARRAY* bytes, ULONG* requestId) = 0;
};

struct IMbnConnection : IUnknown {
    static constexpr IID kId = InterfaceId(0xDCBBBAB6, 0x200D);
    STDMETHOD(Slot3)() = 0;
    STDMETHOD(Slot4)() = 0;
    STDMETHOD(Slot5)() = 0;
    STDMETHOD(Slot6)() = 0;
    STDMETHOD(GetConnectionState)(ActivationState* state, BSTR* profileName) = 0;
};

struct IMbnConnectionManager : IUnknown {
    static constexpr IID kId = InterfaceId(0xDCBBBAB6, 0x201D);
    STDMETHOD(Slot3)() = 0;
    STDMETHOD(GetConnections)(SAFEARRAY** connections) = 0;
};

struct IMbnConnectionEvents : IUnknown {
    static constexpr IID kId = InterfaceId(0xDCBBBAB6, 0x200E);
    STDMETHOD(OnConnectComplete)(IMbnConnection* connection, ULONG requestId, HRESULT status) = 0;
    STDMETHOD(OnDisconnectComplete)(IMbnConnection* connection, ULONG requestId, HRESULT status) = 0;
    STDMETHOD(OnConnectStateChange)(IMbnConnection* connection) = 0;
    STDMETHOD(OnVoiceCallStateChange)(IMbnConnection* connection) = 0;
};

struct IMbnRadioEvents : IUnknown {
    static constexpr IID kId = InterfaceId(0xDCDDDAB6, 0x201F);
    STDMETHOD(OnRadioStateChange)(IUnknown* radio) = 0;
    STDMETHOD(OnSetSoftwareRadioStateComplete)(IUnknown* radio, ULONG requestId, HRESULT status) = 0;
};

}  // namespace MbnApi
