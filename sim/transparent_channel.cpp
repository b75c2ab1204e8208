#include "sim/transparent_channel.h"

#include <utility>

namespace sim {
namespace {

constexpr char kVersion = 2;
enum : char { kControl, kControlResponse, kDatagram, kAck };
enum : char { kAnswer = 2, kWantsAnswer = 4 };

size_t Get16(const std::string& bytes, size_t at) {
    return static_cast<uint8_t>(bytes.at(at)) + 256 * static_cast<uint8_t>(bytes.at(at + 1));
}

std::string Put16(size_t value) {
    return {static_cast<char>(value % 256), static_cast<char>(value / 256)};
}

std::string AckFor(const std::string& datagram) {
    return std::string{kVersion, kAck} + datagram.substr(2, 6) + Put16(0);
}

}  // namespace

TransparentChannel::TransparentChannel(Modem& modem) : m_modem(modem) {
    modem.On("*EETC", [this](const Command& command) {
        if (supported && command.form == Command::Test)
            return Answer("*EETC: (2)");
        if (!supported || command.Number(0) != kVersion)
            return Error();
        m_open = true;
        m_modem.SetRawMode([this](std::string_view bytes) { Receive(bytes); });
        return Ok();
    });
}

void TransparentChannel::OnPowerOff() {
    m_open = false;
    m_input.clear();
    m_request.clear();
    m_toSend.clear();
    m_reports.clear();
}

void TransparentChannel::ReportWhenClosed(std::string line) {
    if (m_open)
        m_reports.push_back(std::move(line));
    else
        m_modem.Report(line);
}

void TransparentChannel::Receive(std::string_view bytes) {
    m_input += bytes;
    while (m_input.size() >= 4) {
        const char type = m_input[1];
        // Text means that the PC has given up and opened the port anew.
        if (m_input[0] != kVersion)
            return m_modem.Plug();
        if (type == kControl)
            return Close();
        if (type == kDatagram && datagrams.size() + 1 == unplugAtDatagram) {
            unplugAtDatagram = 0;
            return m_modem.Unplug();
        }
        if (m_input.size() < 10)
            return;
        const size_t size = 10 + (type == kDatagram ? Get16(m_input, 8) : 0);
        if (m_input.size() < size)
            return;

        const std::string frame = m_input.substr(0, size);
        m_input.erase(0, size);
        if (type == kDatagram)
            TakeDatagram(frame);
        else if (frame == m_expectedAck)
            SendNextDatagram();
    }
}

void TransparentChannel::TakeDatagram(const std::string& frame) {
    datagrams.push_back({static_cast<int>(Get16(frame, 6)), frame.size() - 10});
    m_modem.Send(AckFor(frame));
    if (Get16(frame, 2) != 3)
        return;
    m_session = frame.substr(4, 2);
    m_request += frame.substr(10);
    if (datagrams.back().sequence == 0)
        TakeRequest(std::exchange(m_request, {}));
}

void TransparentChannel::TakeRequest(const std::string& request) {
    requests.push_back(request);
    const size_t typeAt = request.at(2) == 0 ? 3 : 5 + Get16(request, 3);
    if (onRequest)
        onRequest(static_cast<int>(Get16(request, typeAt + 1)), request.substr(typeAt + 7));
    if (request[typeAt] != kWantsAnswer)
        return;

    const size_t length = 2 + answerData.size();
    const std::string answer = request.substr(0, 2) + '\0' + char{kAnswer} + request.substr(typeAt + 1, 2) +
                               Put16(length % 65536) + Put16(length / 65536) + Put16(answerResult) + answerData;
    m_toSend.assign(strayDatagrams.begin(), strayDatagrams.end());
    for (size_t at = 0; at < answer.size(); at += answerDatagramSize)
        m_toSend.push_back(answer.substr(at, answerDatagramSize));
    SendNextDatagram();
}

void TransparentChannel::SendNextDatagram() {
    if (m_toSend.empty())
        return;
    const std::string frame = std::string{kVersion, kDatagram} + Put16(3) + m_session +
                              Put16(m_toSend.size() - 1) + Put16(m_toSend.front().size()) + m_toSend.front();
    m_toSend.pop_front();
    m_expectedAck = AckFor(frame);
    m_modem.Send(frame);
}

void TransparentChannel::Close() {
    m_modem.Send(std::string{kVersion, kControlResponse} + m_input.substr(2, 2) + Put16(0));
    m_modem.SetRawMode(nullptr);
    for (const std::string& line : m_reports)
        m_modem.Report(line);
    OnPowerOff();
}

}  // namespace sim
