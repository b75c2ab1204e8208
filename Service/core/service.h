#pragma once

#include "Service/core/api_server.h"
#include "Service/core/core.h"

namespace trv {

constexpr char kServiceName[] = "TrelvaneService";

/// The core and its API server as one running service, with what each service control does to them. How the
/// controls arrive is the business of host.h.
class Service {
public:
    static constexpr uint32_t kDefaultWaitHintMs = 1000;

    ~Service();

    CCore& Core() { return m_core; }

    /// Runs until StopTrelvane(). Returns 0, or -1 beside another instance, or -2 without an API socket.
    int StartTrelvane();
    void StopTrelvane();
    /// False while a request that held up the API server past its stop still runs in the core.
    bool Ended() { return m_api.ThreadEnded(); }

    // The controls come one at a time, on another thread than StartTrelvane()'s.

    /// Returns when the module has been prepared, or Windows will wait no longer.
    void OnSuspend();
    void OnResume();
    /// Returns the time that stopping may take, in milliseconds.
    uint32_t OnShutdown();
    void OnModemArrival();
    void OnQueryRemove();
    void OnRemovalComplete();

private:
    void ShutDownThreadProc(uint32_t waitHintMs);

    // The server outlives the core, whose threads send through it.
    CApiInterface m_api;
    CCore m_core;
    std::mutex m_shutdownMutex;
    std::thread m_shutdownThread;
};

}  // namespace trv
