#include "Service/core/api_server.h"

#include <algorithm>

#include "Service/core/client_buffers.h"
#include "Service/core/client_connections.h"
#include "Service/core/settings.h"
#include "debuglog/log.h"
#include "platform/process.h"
#include "protocol/error_names.h"

namespace trv {
namespace {

constexpr int kLogComponent = log::kService;

constexpr int kBacklog = 5;
constexpr uint32_t kSelectTimeoutMs = 5000;
constexpr uint32_t kStopWaitMs = 10000;
/// The results of the system's wait, as the log has always shown them.
constexpr int kWaitEnded = 0;
constexpr int kWaitTimedOut = 258;
constexpr size_t kReceiveBlock = 1200;
/// How long one client that has stopped reading may hold up everyone else, once.
constexpr uint32_t kSendTimeoutMs = 1000;

std::string RefusalName(ErrorCode code) {
    const char* name = ErrorName(code, ErrorSide::Service);
    return name ? name : std::to_string(code);
}

}  // namespace

uint32_t NextConnectionId(uint32_t last, std::span<const uint32_t> inUse) {
    uint32_t id = last;
    do
        ++id;
    while (id == kAllClients || std::find(inUse.begin(), inUse.end(), id) != inUse.end());
    return id;
}

CApiInterface::~CApiInterface() {
    if (m_running)
        Stop();
    // A thread that the stop did not see end still uses this object.
    if (m_thread.joinable())
        m_thread.join();
}

int CApiInterface::Start(RequestHandler handler, ClosedHandler closed) {
    m_handler = std::move(handler);
    m_closed = std::move(closed);
    const int clients = CGlobalSettings::Get(setting::NCoreClients);
    m_slots = std::vector<CClientHandler>(static_cast<size_t>(clients));
    LOG_INFO("Core configured to support up to %d client(s)", m_slots.size());

    if (!m_sockets.emplace()) {
        LOG_ERROR("ApiIf: Start: Error at WSAStartup()");
        return -1;
    }
    if (SetupServerSocket() != 0) {
        LOG_ERROR("ApiIf: Start: Error at SetupServerSocket()");
        return -2;
    }
    m_running = true;
    m_thread = std::thread{&CApiInterface::ApiThread, this};
    LOG_INFO("API Instance Started");
    return 0;
}

int CApiInterface::SetupServerSocket() {
    os::Socket listener = os::Socket::Create();
    if (!listener) {
        LOG_CRITICAL("SetupServerSocket: socket failed");
        return -2;
    }
    const std::optional<int32_t> stored = CGlobalSettings::Read(setting::Port);
    if (!stored)
        LOG_ERROR("Failed to read port number from NVmem");
    const int32_t wanted = stored.value_or(setting::Port.fallback);

    if (!listener.Bind(static_cast<uint16_t>(wanted))) {
        LOG_WARNING("SetupServerSocket: bind failed, trying new port");
        if (!listener.Bind(0)) {
            LOG_CRITICAL("SetupServerSocket: bind failed");
            return -3;
        }
    }
    const uint16_t port = listener.LocalPort();
    if (port != wanted) {
        LOG_INFO("SetupServerSocket: New port number is %d", port);
        if (!CGlobalSettings::Set(setting::Port, port))
            LOG_ERROR("Failed to write port number to NVmem");
    }
    if (!listener.Listen(kBacklog)) {
        LOG_CRITICAL("SetupServerSocket: listen failed");
        return -4;
    }
    m_listener = std::move(listener);

    constexpr int kLogComponent = log::kSettings;
    LOG_INFO("SetupServerSocket: Socket setup OK. Listen on port %d", port);
    return 0;
}

void CApiInterface::ApiThread() {
    LOG_INFO("ApiThread: Entering socket main loop");
    std::vector<const os::Socket*> sockets;
    for (const CClientHandler& slot : m_slots)
        sockets.push_back(&slot.socket);
    sockets.push_back(&m_listener);

    while (m_running) {
        const std::optional<uint32_t> readable = os::WaitReadable(sockets, kSelectTimeoutMs);
        if (!readable) {
            LOG_CRITICAL("ApiThread: select res<0: WSAGetLastError = %d", os::LastError());
            break;
        }
        // Clients first: one that has just left makes room for one that is just arriving.
        for (size_t i = 0; i < m_slots.size(); ++i) {
            CClientHandler& client = m_slots[i];
            if (client.stalled || ((*readable >> i & 1) && !ProcessData(client))) {
                LOG_INFO("ApiThread: Closing Socket %d, Id=%d, (#%d)", client.socket.NativeHandle(), client.id,
                         i);
                Close(client);
            }
        }
        if (*readable >> m_slots.size() & 1)
            Accept();
    }
    for (CClientHandler& client : m_slots)
        Close(client);
    m_threadEnded.Set();
}

void CApiInterface::Accept() {
    constexpr char kCaller[] = "CApiInterface::ApiThread";
    os::Socket socket = m_listener.Accept();
    if (!socket)
        return;
    const std::lock_guard lock{m_slotMutex};
    const auto slot = std::find_if(m_slots.begin(), m_slots.end(), [](const auto& s) { return !s.socket; });
    if (slot == m_slots.end()) {
        LOG_AS(kCaller, log::kWarning, "ApiThread: Server busy, connection rejected");
        socket.SendAll(AsBytes("Sorry.. busy busy"), 0);
        return;
    }
    std::vector<uint32_t> inUse;
    for (const CClientHandler& client : m_slots)
        inUse.push_back(client.id);
    m_lastId = NextConnectionId(m_lastId, inUse);
    LOG_AS(kCaller, log::kInfo, "ApiThread: Connection accepted. Id=%d, socket=%d, (list #%d)", m_lastId,
           socket.NativeHandle(), slot - m_slots.begin());
    slot->socket = std::move(socket);
    slot->id = m_lastId;
    // Each connection has its share, so that no client can keep the others from uploading.
    AdmitClientBufferOwner(slot->id, kMaxClientBuffer / m_slots.size());
    AdmitClientConnection(slot->id, os::ConnectionOf(slot->socket));
}

bool CApiInterface::ProcessData(CClientHandler& client) {
    constexpr char kCaller[] = "CClientHandler::ProcessData";
    uint8_t block[kReceiveBlock];
    const std::optional<size_t> count = client.socket.Receive(block);
    if (!count) {
        LOG_AS(kCaller, log::kInfo, "RECV returned <= 0. Socket down");
        return false;
    }

    for (auto& [packet, reassembled, oversized] : client.stream.Take({block, *count})) {
        packet.ClientId = client.id;
        LOG_AS(kCaller, log::kTrace, "<< Received CMD %d from client %d. Size = %d", packet.CmdId, client.id,
               packet.payload.size());
        const ErrorCode refusal = oversized ? TRV_INVALID_PARAMETER : m_handler(packet);
        if (refusal == TRV_NO_ERRORS)
            continue;
        if (reassembled)
            LOG_AS(kCaller, log::kWarning, "Error in handling (split) packet %d", packet.CmdType);
        else
            LOG_AS(kCaller, log::kWarning, "Packet not processed, error code: %s", RefusalName(refusal));
        CoreCallback(packet.Response(refusal));
    }
    return true;
}

void CApiInterface::Close(CClientHandler& client) {
    const uint32_t id = client.id;
    {
        const std::lock_guard lock{m_slotMutex};
        DismissClientBufferOwner(client.id);
        DismissClientConnection(client.id);
        client.socket = {};
        client.id = 0;
        client.stalled = false;
        client.stream = {};
    }
    if (id != 0 && m_closed)
        m_closed(id);
}

void CApiInterface::CoreCallback(const CommandPacket& packet) {
    if (packet.payload.size() > kMaxResponsePayload) {
        LOG_ERROR("Payload of CMD %d is too large to send. Size = %d", packet.CmdId, packet.payload.size());
        if (packet.CmdType == TRV_TYPE_RESPONSE)
            CoreCallback(packet.Response(TRV_INTERNAL_ERROR));
        return;
    }

    const Bytes bytes = packet.Serialize();
    const std::lock_guard lock{m_slotMutex};
    for (CClientHandler& client : m_slots) {
        if (!client.socket || client.stalled ||
            (packet.ClientId != kAllClients && packet.ClientId != client.id))
            continue;
        if (packet.ClientId != kAllClients)
            LOG_TRACE(">> Response CMD %d to client %d. Size = %d", packet.CmdId, client.id,
                      packet.payload.size());
        if (!client.socket.SendAll(bytes, kSendTimeoutMs)) {
            client.stalled = true;
            client.socket.Shutdown();
        }
    }
}

void CApiInterface::Stop() {
    m_running = false;
    // The connection only wakes the API thread, which otherwise notices at its next time-out.
    if (const os::Socket waker = os::Socket::Create()) {
        LOG_INFO("ApiIf-Stop: Shutdwsocket OK");
        waker.ConnectTo(m_listener.LocalPort(), kSelectTimeoutMs);
    }
    LOG_INFO("ApiIf-Stop: Done");
    LOG_INFO("ApiIf-Stop: Wait for thread.... ");
    const bool ended = m_threadEnded.Wait(kStopWaitMs);
    LOG_INFO("ApiIf-Stop: Done. Wait ret = %d", ended ? kWaitEnded : kWaitTimedOut);
    // A thread held up in a request must not hold up the service's stop. It still selects on the sockets,
    // so they stay until it has ended.
    if (!ended)
        return;
    m_thread.join();
    m_listener = {};
    m_sockets.reset();
}

bool CApiInterface::ThreadEnded() {
    return !m_thread.joinable() || m_threadEnded.Wait(0);
}

}  // namespace trv
