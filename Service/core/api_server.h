#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <span>
#include <thread>

#include "Service/core/request_stream.h"
#include "platform/event.h"
#include "platform/socket.h"

namespace trv {

/// The id of the connection after the one numbered `last`. The count goes round past 0, which stands for every
/// client and for the service's own commands, and past any id that a connection still has.
uint32_t NextConnectionId(uint32_t last, std::span<const uint32_t> inUse);

/// The loopback socket that client programs reach the service on.
class CApiInterface {
public:
    /// Called on the API thread for every packet. Anything but 0 is sent back as the packet's answer.
    using RequestHandler = std::function<ErrorCode(const CommandPacket&)>;
    /// Called on the API thread with the id of each connection that has gone.
    using ClosedHandler = std::function<void(uint32_t)>;

    ~CApiInterface();

    /// 0, or -1 when there are no sockets, or -2 when it cannot listen.
    int Start(RequestHandler handler, ClosedHandler closed = {});
    /// Waits ten seconds at most for the API thread.
    void Stop();
    /// False while a thread that Stop() gave up on still runs: it uses this object and the request handler.
    bool ThreadEnded();

    /// From any thread: sends the packet to the client that it names, or to all.
    void CoreCallback(const CommandPacket& packet);

private:
    /// The slot of one connection. Only the API thread fills and clears it, under the lock.
    struct CClientHandler {
        os::Socket socket;
        uint32_t id = 0;
        /// It did not take a whole packet, so nothing more can be sent to it.
        std::atomic<bool> stalled{false};
        RequestStream stream;
    };

    int SetupServerSocket();
    void ApiThread();
    void Accept();
    bool ProcessData(CClientHandler& client);
    void Close(CClientHandler& client);

    RequestHandler m_handler;
    ClosedHandler m_closed;
    std::optional<os::SocketLibrary> m_sockets;
    os::Socket m_listener;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
    os::Event m_threadEnded{os::Event::ManualReset};

    std::mutex m_slotMutex;
    std::vector<CClientHandler> m_slots;
    uint32_t m_lastId = 0;
};

}  // namespace trv
