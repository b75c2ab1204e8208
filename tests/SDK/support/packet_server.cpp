#include "tests/SDK/support/packet_server.h"

#include "tests/support/test_pc.h"

namespace trv::test {
namespace {

constexpr uint32_t kPollMs = 10;

void Await(std::recursive_mutex& mutex, const char* what, const std::function<bool()>& condition) {
    if (!Eventually([&] {
            const std::lock_guard lock{mutex};
            return condition();
        }))
        throw std::runtime_error{what};
}

}  // namespace

PacketServer::PacketServer() {
    m_listener.Bind(0);
    TestPc::Set("Port", m_listener.LocalPort());
}

PacketServer::~PacketServer() {
    m_quit = true;
    if (m_thread.joinable())
        m_thread.join();
}

void PacketServer::Listen() {
    m_listener.Listen(1);
    m_thread = std::thread{&PacketServer::Serve, this};
}

void PacketServer::WaitForClient() {
    Await(m_mutex, "no client came", [&] { return m_client != nullptr; });
}

void PacketServer::Drop() {
    const std::lock_guard lock{m_mutex};
    std::exchange(m_client, nullptr)->Shutdown();
}

void PacketServer::Answer(uint32_t id, Bytes payload, ErrorCode error) {
    const std::lock_guard lock{m_mutex};
    m_answers[id].push_back({.ErrorCode = error, .payload = std::move(payload)});
}

void PacketServer::SendBytes(ByteView bytes) {
    const std::lock_guard lock{m_mutex};
    if (m_client)
        m_client->SendAll(bytes, 30000);
}

CommandPacket PacketServer::TakeRequest() {
    Await(m_mutex, "no request came", [&] { return !m_requests.empty(); });
    const std::lock_guard lock{m_mutex};
    CommandPacket request = std::move(m_requests.front());
    m_requests.pop_front();
    return request;
}

std::vector<CommandPacket> PacketServer::TakeRequests() {
    const std::lock_guard lock{m_mutex};
    const auto requests = std::exchange(m_requests, {});
    return {requests.begin(), requests.end()};
}

void PacketServer::Serve() {
    std::shared_ptr<os::Socket> client;
    while (!m_quit) {
        if (!os::WaitReadable(client ? *client : m_listener, kPollMs))
            continue;
        const std::lock_guard lock{m_mutex};
        uint8_t buffer[4096];
        if (!client) {
            m_client = client = std::make_shared<os::Socket>(m_listener.Accept());
            m_stream.clear();
        } else if (const auto count = client->Receive(buffer)) {
            m_stream.insert(m_stream.end(), buffer, buffer + *count);
            HandleRequests();
        } else {
            m_client = client = nullptr;
        }
    }
}

void PacketServer::HandleRequests() {
    while (const auto header = PacketHeader::Parse(m_stream)) {
        const size_t size = kPacketHeaderSize + header->PayloadSize;
        if (m_stream.size() < size)
            return;
        const auto request =
            CommandPacket::From(*header, ByteView{m_stream}.first(size).subspan(kPacketHeaderSize));
        m_stream.erase(m_stream.begin(), m_stream.begin() + size);
        m_requests.push_back(request);
        if (auto& answers = m_answers[request.CmdId]; !answers.empty()) {
            Send(request.Response(answers.front().ErrorCode, answers.front().payload));
            answers.pop_front();
        }
    }
}

}  // namespace trv::test
