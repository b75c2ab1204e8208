#pragma once

#include <deque>

#include "sim/modem.h"

namespace sim {

/// The mode in which the port carries frames instead of text.
class TransparentChannel : public Feature {
public:
    struct Datagram {
        int sequence;
        size_t length;
        bool operator==(const Datagram&) const = default;
    };

    explicit TransparentChannel(Modem& modem);
    void OnPowerOff() override;

    /// Hears of each whole request: its command id and what follows its header.
    std::function<void(int command, const std::string& body)> onRequest;
    /// An unsolicited line, which has to wait while the port carries frames.
    void ReportWhenClosed(std::string line);

    bool supported = true;

    // What a request that wants an answer gets.
    int answerResult = 0;
    std::string answerData;
    size_t answerDatagramSize = 1000;
    /// Sent before the answer, each as a datagram.
    std::vector<std::string> strayDatagrams;
    /// Leaves the PC as soon as the datagram with this count begins; 0 for never.
    size_t unplugAtDatagram = 0;

    // What has been received.
    std::vector<Datagram> datagrams;
    std::vector<std::string> requests;

private:
    void Receive(std::string_view bytes);
    void TakeDatagram(const std::string& frame);
    void TakeRequest(const std::string& request);
    void SendNextDatagram();
    void Close();

    Modem& m_modem;
    bool m_open = false;
    std::string m_input, m_request, m_session;
    /// Each goes when the one before has been acknowledged.
    std::deque<std::string> m_toSend;
    std::string m_expectedAck;
    std::vector<std::string> m_reports;
};

}  // namespace sim
