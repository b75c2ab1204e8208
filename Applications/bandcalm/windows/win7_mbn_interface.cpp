#include "Applications/bandcalm/win7_mbn_interface.h"

#include "Applications/bandcalm/words.h"
#include "debuglog/log.h"
#include "platform/mobile_broadband/windows/calls.h"
#include "platform/windows/com_object.h"

#include <ocidl.h>

namespace trv {
namespace {

using namespace MbnApi;
using os::ComPtr;
using Callback = std::function<void()>;

constexpr Word kActivationStates[] = {
    {kNone, "Connection state not available."},  {kActivated, "Connection activated."},
    {kActivating, "Connection activating."},     {kDeactivated, "Connection deactivated."},
    {kDeactivating, "Connection deactivating."},
};

class CMyConnectionEvents final : public os::ComObject<IMbnConnectionEvents> {
public:
    explicit CMyConnectionEvents(Callback stateChanged) : m_stateChanged(std::move(stateChanged)) {}

    STDMETHODIMP OnConnectComplete(IMbnConnection*, ULONG requestId, HRESULT) override {
        LOG_AS("CMyConnectionEvents::raw_OnConnectComplete", log::kError, "Connect complete. Request ID: %d",
               requestId);
        return S_OK;
    }
    STDMETHODIMP OnDisconnectComplete(IMbnConnection*, ULONG requestId, HRESULT) override {
        LOG_AS("CMyConnectionEvents::raw_OnDisconnectComplete", log::kError,
               "Disonnect complete. Request ID: %d", requestId);
        return S_OK;
    }
    STDMETHODIMP OnConnectStateChange(IMbnConnection*) override {
        LOG_AS("CMyConnectionEvents::raw_OnConnectStateChange", log::kError, "Connect State Change");
        m_stateChanged();
        return S_OK;
    }
    STDMETHODIMP OnVoiceCallStateChange(IMbnConnection*) override {
        LOG_AS("CMyConnectionEvents::raw_OnVoiceCallStateChange", log::kError, "Voice Call State Change");
        return S_OK;
    }

private:
    const Callback m_stateChanged;
};

class CMyRadioEvents final : public os::ComObject<IMbnRadioEvents> {
public:
    explicit CMyRadioEvents(Callback stateChanged) : m_stateChanged(std::move(stateChanged)) {}

    STDMETHODIMP OnRadioStateChange(IUnknown*) override {
        m_stateChanged();
        LOG_AS("CMyRadioEvents::raw_OnRadioStateChange", log::kError, "CMyRadioEvents.OnRadioStateChange");
        return S_OK;
    }
    STDMETHODIMP OnSetSoftwareRadioStateComplete(IUnknown*, ULONG, HRESULT) override {
        m_stateChanged();
        LOG_AS("CMyRadioEvents::raw_OnSetSoftwareRadioStateComplete", log::kError,
               "CMyRadioEvents.OnSetSoftwareRadioStateComplete");
        return S_OK;
    }

private:
    const Callback m_stateChanged;
};

/// The way from one of the managers to one of the sinks above.
struct Subscription {
    ComPtr<IConnectionPointContainer> container;
    ComPtr<IConnectionPoint> point;

    bool Open(IUnknown& manager) {
        return SUCCEEDED(manager.QueryInterface(IID_IConnectionPointContainer, container.PutVoid()));
    }

    HRESULT Find(REFIID events) { return container->FindConnectionPoint(events, point.Put()); }

    template <class Sink>
    HRESULT Advise(const Callback& stateChanged) {
        const ComPtr<Sink> sink{new Sink{stateChanged}};
        DWORD cookie = 0;
        return point->Advise(sink.Get(), &cookie);
    }
};

constexpr char kIsConnectedLogName[] = "Win7MbnInterface::isConnected";

void LogReadingFailed(const std::exception& error) {
    LOG_AS(kIsConnectedLogName, log::kError, "Win7MbnInterface::isConnected. COM-exception. %s", error.what());
}

bool IsUp(IUnknown* entry) {
    const auto connection = os::Query<IMbnConnection>(entry);
    if (!connection)
        return false;
    ActivationState state = kNone;
    os::Bstr profileName;
    if (const HRESULT result = connection->GetConnectionState(&state, profileName.Put()); FAILED(result)) {
        LogReadingFailed(os::ComError{result});
        return false;
    }
    LOG_AS(kIsConnectedLogName, log::kInfo, "%s",
           WordFor(kActivationStates, state, "Error: Unexpected connection state!"));
    return state == kActivated || state == kActivating;
}

class MobileBroadband final : public Win7MbnInterface {
public:
    void InitMbnInterface(Callback stateChanged) override {
        InitMbnConnectionEvents(stateChanged);
        InitMbnRadioEvents(stateChanged);
        // The library's first reading may have come too early to ask Windows.
        if (m_connectionManager)
            stateChanged();
        // The apartment and its objects last as long as this thread. It also serves the client library's
        // threads, which come to isConnected() without having initialised COM.
        os::Sleep(os::kForever);
    }

    bool isConnected() override {
        bool connected = false;
        try {
            IMbnConnectionManager* manager = m_connectionManager;
            os::SafeArray list;
            os::ThrowIfFailed(manager ? manager->GetConnections(list.Put()) : E_POINTER);
            const auto connections = os::ObjectsOf(list);
            LOG_AS(kIsConnectedLogName, log::kInfo,
                   "Win7MbnInterface.isConnected. Number of connected devices: %d", connections.size());
            for (IUnknown* each : connections)
                connected |= IsUp(each);
        } catch (const std::exception& error) {
            LogReadingFailed(error);
        }
        LOG_AS(kIsConnectedLogName, log::kInfo, "Win7MbnInterface::isConnected. %d", connected);
        return connected;
    }

private:
    static constexpr char kConnectionLogName[] = "Win7MbnInterface::InitMbnConnectionEvents";
    static constexpr char kRadioLogName[] = "Win7MbnInterface::InitMbnRadioEvents";

    void InitMbnConnectionEvents(const Callback& stateChanged) {
        LOG_AS(kConnectionLogName, log::kInfo, "Start initialize Win7MbnInterface");
        if (const HRESULT result = m_apartment.emplace().Result(); FAILED(result)) {
            LOG_AS(kConnectionLogName, log::kError, "Failed: CoInitializeEx. Error: %d", result);
            return;
        }
        ComPtr<IMbnConnectionManager> manager;
        if (const HRESULT result = manager.Create(MbnConnectionManager, IMbnConnectionManager::kId, CLSCTX_ALL);
            FAILED(result)) {
            LOG_AS(kConnectionLogName, log::kError, "Failed to create IMbnConnectioneManager object. Error: %d",
                   result);
            return;
        }
        m_connectionManager = manager.Release();

        if (m_connectionEvents.Open(*m_connectionManager)) {
            if (const HRESULT result = AdviseConnectionEvents(stateChanged); FAILED(result))
                LOG_AS(kConnectionLogName, log::kError,
                       "Failed to register for IID_IMbnConnectionEvents. Error: %d", result);
        }
        LOG_AS(kConnectionLogName, log::kInfo, "Win7MbnInterface InitMbnInterface ready");
    }

    HRESULT AdviseConnectionEvents(const Callback& stateChanged) {
        HRESULT result = m_connectionEvents.Find(IMbnConnectionEvents::kId);
        if (FAILED(result))
            LOG_AS(kConnectionLogName, log::kError, "Failed:  FindConnectionPoint.");
        else if (result = m_connectionEvents.Advise<CMyConnectionEvents>(stateChanged); FAILED(result))
            LOG_AS(kConnectionLogName, log::kError, "Failed when calling Advise. Error: %d", result);
        return result;
    }

    void InitMbnRadioEvents(const Callback& stateChanged) {
        if (const HRESULT result =
                m_interfaceManager.Create(MbnInterfaceManager, IMbnInterfaceManager::kId, CLSCTX_ALL);
            FAILED(result)) {
            LOG_AS(kRadioLogName, log::kError, "Failed to create MbnInterfaceManager object. Error: %d",
                   result);
            return;
        }
        if (!m_radioEvents.Open(*m_interfaceManager.Get()) || FAILED(m_radioEvents.Find(IMbnRadioEvents::kId)))
            return;
        if (const HRESULT result = m_radioEvents.Advise<CMyRadioEvents>(stateChanged); FAILED(result))
            LOG_AS(kRadioLogName, log::kError, "Failed when calling Advise Radio event. Error: %d", result);
    }

    std::optional<os::ComApartment> m_apartment;
    /// Set once, while other threads may already be reading.
    std::atomic<IMbnConnectionManager*> m_connectionManager{nullptr};
    ComPtr<IMbnInterfaceManager> m_interfaceManager;
    Subscription m_connectionEvents;
    Subscription m_radioEvents;
};

}  // namespace

std::unique_ptr<Win7MbnInterface> Win7MbnInterface::Create() {
    return std::make_unique<MobileBroadband>();
}

}  // namespace trv
