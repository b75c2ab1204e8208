#pragma once

#include <atomic>
#include <mutex>

#include "platform/event.h"
#include "platform/socket.h"
#include "protocol/packet.h"

namespace trv {

/// The process's one connection to the service. Its thread connects, reconnects and reads, and gives every
/// packet a thread of its own, so that a slow callback holds nothing up.
class TrelvaneConnection {
public:
    static TrelvaneConnection& GetInstance();
    /// For the library's detach. True when no thread of the library is left.
    static bool Close(bool threadsAreGone);

    /// Starts the thread, once, and waits for its first attempt to connect.
    bool Open();
    bool IsConnected();
    bool Send(ByteView packet);

private:
    bool Stop();
    void ReceiveCoreMessages();
    bool Connect();
    int ReceiveUntilClosed();
    /// True when the socket closed without fault.
    bool CloseSocket();
    void InjectModuleStateEvent();
    void Dispatch(CommandPacket packet);

    std::mutex m_openMutex;
    std::atomic<bool> m_open{false};
    os::Event m_firstAttemptMade{os::Event::ManualReset};
    std::atomic<bool> m_terminating{false};
    os::Event m_terminate{os::Event::ManualReset};
    os::Event m_cleanupDone{os::Event::ManualReset};
    std::atomic<int> m_runningHandlers{0};

    /// Only the thread replaces the socket, so only it may use the socket without the lock.
    std::mutex m_socketMutex;
    os::Socket m_socket;
};

}  // namespace trv
