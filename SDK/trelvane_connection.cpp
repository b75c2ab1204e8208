#include "SDK/trelvane_connection.h"

#include <cstdio>
#include <utility>

#include "SDK/command_handler.h"
#include "SDK/event_dispatch.h"
#include "SDK/immortal.h"
#include "SDK/packet_stream.h"
#include "debuglog/log.h"
#include "platform/process.h"
#include "platform/product_settings.h"
#include "platform/registry.h"
#include "platform/shared_library.h"
#include "platform/thread.h"

namespace trv {
namespace {

constexpr uint32_t kRetryMs = 1000;
constexpr uint32_t kConnectTimeoutMs = 2000;
/// Bounded, because the thread cannot begin while the caller holds the system's loader lock.
constexpr uint32_t kThreadWaitMs = 5000;
constexpr uint32_t kSendTimeoutMs = 10000;
constexpr uint32_t kHandlerGraceMs = 1000;
constexpr int kErrorConnectionAborted = 10053;

constexpr const char* kReceiveThread = "TrelvaneConnection::ReceiveCoreMessages";

/// Close() must not create the connection in order to find it closed.
std::atomic<TrelvaneConnection*> g_opened{nullptr};

uint16_t GetSocketPort() {
    uint32_t port = setting::Port.fallback;
    const os::RegistryStatus status = os::ReadRegistry(os::kProductKey, setting::Port.name, port);
    if (!status) {
        if (status.keyOpened)
            LOG_AS("GetInteger", log::kError, "Failed to read from registry. Error %d", status.error);
        else
            LOG_AS("GetInteger", log::kError, "Failed to open registry. Error %d", status.error);
        LOG_AS("NbxSal::GetSocketPort", log::kError, "Could not read port number from windows registry!");
    }
    return static_cast<uint16_t>(port);
}

const char* Outcome(bool closed) {
    return closed ? "successfully" : "unsuccessfully";
}

void LogLoss(int error, bool closed) {
    if (error == 0) {
        LOG_AS(kReceiveThread, log::kInfo, "TRV core closed socket. Client socket closed %s.", Outcome(closed));
    } else if (error == kErrorConnectionAborted) {
        LOG_AS(kReceiveThread, log::kInfo, "Client socket closed.");
    } else {
        LOG_AS(kReceiveThread, log::kError,
               "Receive failed with error. Error code: %d. Client socket closed %s.", error, Outcome(closed));
    }
}

}  // namespace

TrelvaneConnection& TrelvaneConnection::GetInstance() {
    return Immortal<TrelvaneConnection>();
}

bool TrelvaneConnection::Open() {
    if (m_open)
        return true;
    const std::lock_guard lock{m_openMutex};
    if (m_open)
        return true;

    LOG_INFO("Open Trelvane connection");
    // A thread cannot be awaited while its library is being unloaded, so from here on the library stays.
    os::PinThisLibrary();
    if (!os::StartDetachedThread([this] { ReceiveCoreMessages(); })) {
        LOG_ERROR("Failed to start Trelvane thread.");
        return false;
    }
    g_opened = this;
    m_firstAttemptMade.Wait(kThreadWaitMs);
    m_open = true;
    LOG_INFO("Trelvane thread successfully started.");
    return true;
}

bool TrelvaneConnection::Close(bool threadsAreGone) {
    TrelvaneConnection* connection = g_opened.exchange(nullptr);
    if (!connection)
        return true;
    LOG_INFO("Close Trelvane connection");
    // A thread that the system has ended never signals, and may have held any of the locks.
    if (threadsAreGone)
        return true;

    LOG_INFO("Wait for Trelvane thread to signal that cleanup is done.");
    const bool stopped = connection->Stop();
    LOG_INFO("Trelvane connection closed.");
    return stopped;
}

bool TrelvaneConnection::Stop() {
    m_terminating = true;
    m_terminate.Set();
    {
        const std::lock_guard lock{m_socketMutex};
        if (m_socket)
            m_socket.Shutdown();
    }
    if (!m_cleanupDone.Wait(kThreadWaitMs))
        return false;
    for (const uint32_t start = os::TickCount(); m_runningHandlers > 0; os::Sleep(1)) {
        if (os::TickCount() - start > kHandlerGraceMs)
            return false;
    }
    return true;
}

bool TrelvaneConnection::IsConnected() {
    const std::lock_guard lock{m_socketMutex};
    return static_cast<bool>(m_socket);
}

bool TrelvaneConnection::Send(ByteView packet) {
    const std::lock_guard lock{m_socketMutex};
    if (!m_socket) {
        LOG_WARNING("Failed to send message, Trelvane socket invalid.");
        return false;
    }
    if (m_socket.SendAll(packet, kSendTimeoutMs))
        return true;
    LOG_WARNING("Failed to send message (%d).", os::LastError());
    // Half a packet may have gone; only a new connection is sure to be in step.
    m_socket.Shutdown();
    return false;
}

void TrelvaneConnection::ReceiveCoreMessages() {
    LOG_INFO("Trelvane thread is up and running.");
    GetApiVersion(nullptr, nullptr, nullptr, nullptr);  // For its log line.
    // The use of sockets lasts as long as the thread. Begun and ended again on every attempt, it brought the
    // process down now and then under Wine when it ended while an attempt was under way.
    const os::SocketLibrary sockets;
    if (!sockets)
        std::printf("WSAStartup failed with error: %d\n", sockets.Error());

    for (int retries = 0; !m_terminating; m_terminate.Wait(kRetryMs)) {
        const bool connected = Connect();
        m_firstAttemptMade.Set();
        if (!connected) {
            ++retries;
            LOG_INFO("Failed to open socket, retry in 1 second (count %d).", retries);
            continue;
        }
        retries = 0;
        LOG_INFO("Socket successfully opened.");
        InjectModuleStateEvent();

        const int error = ReceiveUntilClosed();
        const bool closed = CloseSocket();
        if (m_terminating) {
            LOG_INFO("Stopping TRV core thread. Client socket closed %s.", Outcome(closed));
        } else {
            LogLoss(error, closed);
            InjectModuleStateEvent();
        }
    }
    LOG_INFO("Trelvane thread cleanup done.");
    m_cleanupDone.Set();
}

bool TrelvaneConnection::Connect() try {
    const uint16_t port = GetSocketPort();
    os::Socket socket = os::Socket::Create();
    if (!socket) {
        std::printf("socket failed with error: %ld\n", static_cast<long>(os::LastError()));
    } else if (socket.ConnectTo(port, kConnectTimeoutMs)) {
        const std::lock_guard lock{m_socketMutex};
        // Stop() may have looked for a socket to shut down already.
        if (!m_terminating) {
            m_socket = std::move(socket);
            return true;
        }
    }
    return false;
} catch (const std::exception&) {
    return false;
}

/// The system's error, or 0 when the connection was ended in good order.
int TrelvaneConnection::ReceiveUntilClosed() try {
    PacketStream stream;
    Bytes buffer(kPacketHeaderSize + kMaxResponsePayload);
    for (;;) {
        os::WaitReadable(m_socket, os::kForever);
        if (m_terminating) {
            LOG_AS(kReceiveThread, log::kInfo, "EVENT_THREAD_TERMINATE");
            LOG_AS(kReceiveThread, log::kInfo, "Don't try to read from socket - thread to be terminated.");
            return 0;
        }
        LOG_AS(kReceiveThread, log::kTrace, "EVENT_SOCKET_READ");

        int error = 0;
        const auto count = m_socket.Receive(buffer, &error);
        if (!count)
            return error;
        if (*count == 0) {
            LOG_AS(kReceiveThread, log::kInfo, "Read event, but nothing to read.");
            continue;
        }
        for (CommandPacket& packet : stream.HandleReceivedPacket({buffer.data(), *count}))
            Dispatch(std::move(packet));
    }
} catch (const std::exception&) {
    return kErrorConnectionAborted;
}

bool TrelvaneConnection::CloseSocket() {
    const std::lock_guard lock{m_socketMutex};
    return m_socket.Close();
}

void TrelvaneConnection::InjectModuleStateEvent() {
    Dispatch(CommandPacket::Event(TRV_EVENT_MODULE_STATE));
}

void TrelvaneConnection::Dispatch(CommandPacket packet) {
    const auto handle = [this](CommandPacket packet) {
        Guarded([&] {
            if (packet.CmdType == TRV_TYPE_RESPONSE)
                CoreResponseHandler::HandleResponse(std::move(packet));
            else
                CoreMulticastHandler::HandleMulticastMessage(packet);
            return MBN_OK;
        });
        --m_runningHandlers;
    };
    ++m_runningHandlers;
    if (!os::StartDetachedThread(
            [handle, packet = std::move(packet)]() mutable { handle(std::move(packet)); })) {
        --m_runningHandlers;
        LOG_ERROR("Failed to start a thread, packet dropped.");
    }
}

}  // namespace trv
