#include "tests/e2e/faults/busy_client.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace trv::test {
namespace {

/// A cancelled request is never answered, so a client goes on after this long.
constexpr uint32_t kPatienceMs = 200;

constexpr uint32_t kPlainRequests[] = {
    TRV_CMD_GET_IMEI,           TRV_CMD_GET_IMSI,   TRV_CMD_GET_INDICATORS,   TRV_CMD_GET_DIAGNOSIS,
    TRV_CMD_GET_NET_STATISTICS, TRV_CMD_GET_STATUS, TRV_CMD_GET_GPS_STATUS,   TRV_CMD_GET_CURRENT_PROFILE,
    TRV_CMD_CONNECT_NDIS,       TRV_CMD_DISCONNECT, TRV_CMD_SMS_READ_ALL_PDU, TRV_CMD_GET_PIN_INFORMATION,
};

}  // namespace

Bytes TaggedRequest(const std::string& tag) {
    return PayloadWriter{}.U32(0).Text("AT+TAG=" + tag + "\r\n").Take();
}

bool HasOnlyTag(const Received& answer, const std::string& tag) {
    const std::string text = answer.Text() + "\r";
    const size_t at = text.find("tag " + tag + "\r");
    return at != text.npos && text.find("tag ") == at && text.rfind("tag ") == at;
}

BusyClient::BusyClient(uint16_t port, uint32_t seed)
    : m_port(port), m_random(seed), m_thread(&BusyClient::Work, this) {}

BusyClient::~BusyClient() {
    m_quit = true;
    m_thread.join();
}

void BusyClient::Work() {
    while (!m_quit) {
        try {
            RawClient connection{m_port};
            Converse(connection);
        } catch (const RawClient::HungUp&) {
            // Dropped for not reading, or turned away because its old slot was not free yet.
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
            return;
        }
    }
}

void BusyClient::Converse(RawClient& connection) {
    std::map<uint32_t, Asked> open;
    while (!m_quit) {
        if (m_mood == Resting) {
            for (const Received& answer : connection.TakeResponses(kPatienceMs))
                Check(answer, open);
            connection.ForgetEvents();
            continue;
        }
        Asked asked{TRV_CMD_SEND_AT_COMMAND, std::to_string(m_random())};
        if (m_random() % 2)
            asked = {kPlainRequests[m_random() % std::size(kPlainRequests)], ""};
        Bytes payload = asked.tag.empty() ? Bytes{} : TaggedRequest(asked.tag);
        if (asked.cmdId == TRV_CMD_SMS_READ_ALL_PDU)
            payload = Words(4);  // Every message, whatever its status.
        open[connection.Send(asked.cmdId, payload)] = asked;

        if (Mood mood = Vanishing; m_mood.compare_exchange_strong(mood, Working))
            return connection.SendBytes(AsBytes("Hej!half a head"));
        // The pause stands for a program's own work; a refusal would otherwise be asked for again at once.
        os::Sleep(m_random() % 20);
        if (m_mood == Stalled)
            continue;
        for (const Received& answer : connection.TakeResponses(kPatienceMs))
            Check(answer, open);
        connection.ForgetEvents();
    }
}

void BusyClient::Check(const Received& answer, std::map<uint32_t, Asked>& open) {
    const auto asked = open.extract(answer.PacketId);
    ASSERT_TRUE(asked) << "a second answer to request " << answer.CmdId;
    ASSERT_EQ(answer.CmdId, asked.mapped().cmdId);
    if (answer.ErrorCode != TRV_NO_ERRORS)
        return;
    if (asked.mapped().tag.empty())
        ASSERT_EQ(AsText(answer.payload).find("tag "), std::string::npos) << "request " << answer.CmdId;
    else
        ASSERT_TRUE(HasOnlyTag(answer, asked.mapped().tag)) << asked.mapped().tag << " got " << answer.Text();
    ++m_goodAnswers;
}

}  // namespace trv::test
