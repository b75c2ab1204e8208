// See fake.h. The ids and slots are spelled out here again, so that a slip in the product's declarations shows.

#include <atomic>

#include "platform/files.h"
#include "platform/registry.h"
#include "platform/windows/com_object.h"

#include <ocidl.h>

namespace trv {
namespace {

using os::ComObject;

GUID Id(const wchar_t* text) {
    GUID id{};
    IIDFromString(text, &id);
    return id;
}

const CLSID kInterfaceManagerClass = Id(L"{BDFEE05B-4418-11DD-90ED-001C257CCFF1}");
const IID kInterfaceManager = Id(L"{DCBBBAB6-201B-4BBB-AAEE-338E368AF6FA}");
const IID kInterface = Id(L"{DCBBBAB6-2001-4BBB-AAEE-338E368AF6FA}");
const IID kVendorOperation = Id(L"{DCBBBAB6-2019-4BBB-AAEE-338E368AF6FA}");
const IID kRadioEvents = Id(L"{DCDDDAB6-201F-4BBB-AAEE-338E368AF6FA}");
const IID kConnectionManager = Id(L"{DCBBBAB6-201D-4BBB-AAEE-338E368AF6FA}");
const IID kConnection = Id(L"{DCBBBAB6-200D-4BBB-AAEE-338E368AF6FA}");
const IID kConnectionEvents = Id(L"{DCBBBAB6-200E-4BBB-AAEE-338E368AF6FA}");

/// An interface whose next method is in slot N.
template <int N>
struct Before : Before<N - 1> {
    virtual HRESULT WINAPI Unused(std::integral_constant<int, N>) { return E_NOTIMPL; }
};
template <>
struct Before<3> : IUnknown {};

struct IVendorOperation : Before<3> {
    STDMETHOD(SetVendorSpecific)(SAFEARRAY* array, ULONG* requestId) = 0;
};
struct IConnection : Before<7> {
    STDMETHOD(GetConnectionState)(int* state, BSTR* profileName) = 0;
};
struct IManager : Before<4> {
    STDMETHOD(GetList)(SAFEARRAY** list) = 0;
};

std::string Setting(std::string_view name) {
    std::u16string text;
    os::ReadRegistry(os::kProductKey, name, text);
    return ToUtf8(text);
}

class Interface : public ComObject<IVendorOperation, kInterface> {
public:
    Interface(size_t position, char kind) : m_position(position), m_kind(kind) {}

    STDMETHODIMP QueryInterface(REFIID id, void** object) override {
        return ComObject::QueryInterface(id == kVendorOperation && m_kind != 'n' ? kInterface : id, object);
    }

    STDMETHODIMP SetVendorSpecific(SAFEARRAY* array, ULONG* requestId) override {
        VARIANT value{};
        SafeArrayGetVartype(array, &value.vt);
        value.vt |= VT_ARRAY;
        value.parray = array;
        const auto bytes = os::GetByteArray(value);
        if (m_kind == 'f' || !bytes)
            return E_ACCESSDENIED;
        *requestId = 1;
        os::AppendFile::Open(Setting("FakeCommandFile"))
            ->Append(std::to_string(m_position).append(AsText(*bytes)));
        return S_OK;
    }

private:
    size_t m_position;
    char m_kind;
};

class Connection : public ComObject<IConnection, kConnection> {
public:
    Connection(size_t, char state) : m_state(state) {}

    STDMETHODIMP GetConnectionState(int* state, BSTR* profileName) override {
        if (m_state == 'f')
            return E_FAIL;
        *state = m_state - '0';
        *profileName = SysAllocString(L"profile");
        return S_OK;
    }

private:
    char m_state;
};

template <const IID& kEvents>
std::atomic<IUnknown*> g_sink{nullptr};

template <const IID& kEvents>
struct Point : ComObject<IConnectionPoint, IID_IConnectionPoint> {
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override {
        void* events = nullptr;
        const HRESULT result = sink->QueryInterface(kEvents, &events);
        g_sink<kEvents> = static_cast<IUnknown*>(events);
        *cookie = 1;
        return result;
    }
    STDMETHODIMP Unadvise(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetConnectionInterface(IID*) override { return E_NOTIMPL; }
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer**) override { return E_NOTIMPL; }
    STDMETHODIMP EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }
};

template <const IID& kEvents>
struct Container : ComObject<IConnectionPointContainer, IID_IConnectionPointContainer> {
    STDMETHODIMP FindConnectionPoint(REFIID id, IConnectionPoint** point) override {
        *point = id == kEvents ? new Point<kEvents> : nullptr;
        return *point ? S_OK : E_NOINTERFACE;
    }
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
};

template <const IID& kManager, const IID& kEvents, class Entry>
class Manager : public ComObject<IManager, kManager> {
public:
    explicit Manager(const char* setting) : m_setting(setting) {}

    STDMETHODIMP QueryInterface(REFIID id, void** object) override {
        if (id != IID_IConnectionPointContainer)
            return ComObject<IManager, kManager>::QueryInterface(id, object);
        *object = new Container<kEvents>;
        return S_OK;
    }

    STDMETHODIMP GetList(SAFEARRAY** list) override {
        const std::string entries = Setting(m_setting);
        if (entries == "!")
            return E_ACCESSDENIED;
        *list =
            SafeArrayCreateVector(entries == "?" ? VT_I8 : VT_UNKNOWN, 0, static_cast<ULONG>(entries.size()));
        for (size_t i = 0; entries != "?" && i < entries.size(); ++i)
            static_cast<IUnknown**>((*list)->pvData)[i] = new Entry{i, entries[i]};
        return S_OK;
    }

private:
    const char* m_setting;
};

struct Factory : ComObject<IClassFactory, IID_IClassFactory> {
    CLSID classId;

    STDMETHODIMP CreateInstance(IUnknown*, REFIID id, void** object) override {
        os::ComPtr<IUnknown> manager;
        if (classId == kInterfaceManagerClass)
            manager.Reset(new Manager<kInterfaceManager, kRadioEvents, Interface>{"FakeInterfaces"});
        else
            manager.Reset(new Manager<kConnectionManager, kConnectionEvents, Connection>{"FakeConnections"});
        return manager->QueryInterface(id, object);
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

}  // namespace

extern "C" [[gnu::dllexport]] HRESULT WINAPI DllGetClassObject(REFCLSID classId, REFIID id, void** object) {
    const os::ComPtr<Factory> factory{new Factory};
    factory->classId = classId;
    return factory->QueryInterface(id, object);
}

extern "C" [[gnu::dllexport]] bool Raise(const char* method) {
    IUnknown* const connection = g_sink<kConnectionEvents>;
    IUnknown* const radio = g_sink<kRadioEvents>;
    const struct {
        std::string_view name;
        IUnknown* sink;
        int slot;
    } methods[] = {{"OnConnectComplete", connection, 3},    {"OnDisconnectComplete", connection, 4},
                   {"OnConnectStateChange", connection, 5}, {"OnVoiceCallStateChange", connection, 6},
                   {"OnRadioStateChange", radio, 3},        {"OnSetSoftwareRadioStateComplete", radio, 4}};
    // On 64-bit Windows a method that takes fewer arguments ignores the rest.
    using Method = HRESULT (*)(IUnknown * sink, IUnknown * source, ULONG requestId, HRESULT status);
    for (const auto& [name, sink, slot] : methods) {
        if (name == method && sink)
            return (*reinterpret_cast<Method**>(sink))[slot](sink, nullptr, 7, S_OK) == S_OK;
    }
    return false;
}

}  // namespace trv
