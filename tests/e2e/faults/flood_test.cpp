// Programs that ask far more than they should: whatever one client sends, the others are still served, and the
// service keeps to a bounded share of the machine.

#include <cstdlib>
#include <list>

#include "platform/format.h"
#include "tests/e2e/faults/busy_client.h"
#include "tests/rig/process_usage.h"
#include "tests/rig/service_test.h"

namespace trv::test {
namespace {

constexpr size_t kClients = 20;
constexpr size_t kFlooders = kClients - 1;
/// What the service keeps waiting for one client, and how far past it each flooder goes.
constexpr size_t kQueueShare = 1000;
constexpr size_t kExcess = 100;
constexpr long kMiB = 1024;

/// `count` requests with the largest payload that the service takes.
Bytes FullRequests(uint32_t cmdId, size_t count, uint32_t firstPacketId) {
    PayloadWriter out;
    for (size_t i = 0; i < count; ++i) {
        const CommandPacket request{.CmdId = cmdId,
                                    .PacketId = firstPacketId + static_cast<uint32_t>(i),
                                    .payload = Bytes(kMaxRequestPayload, 0x5A)};
        out.Raw(request.Serialize());
    }
    return out.Take();
}

/// Takes responses until there are `count` of them.
std::vector<Received> Responses(RawClient& client, size_t count) {
    std::vector<Received> taken;
    while (taken.size() < count) {
        std::vector<Received> more = client.TakeResponses(40000);
        if (more.empty())
            throw std::runtime_error{Format("waited in vain for %d responses", count - taken.size())};
        taken.insert(taken.end(), more.begin(), more.end());
    }
    return taken;
}

class Flood : public ServiceTest {
protected:
    Flood() {
        // A sanitizer holds on to freed memory for a while, which would count here as memory that the service
        // keeps. With a small quarantine it is used again soon, as the plain build does.
        const char* options = std::getenv("ASAN_OPTIONS");
        m_asanOptions = options ? std::optional<std::string>{options} : std::nullopt;
        setenv("ASAN_OPTIONS", (m_asanOptions.value_or("") + ":quarantine_size_mb=4").c_str(), 1);
        modem.On("+TAG", [](const sim::Command& command) { return sim::Answer("tag " + command.Text(0)); });
    }
    ~Flood() override {
        if (m_asanOptions)
            setenv("ASAN_OPTIONS", m_asanOptions->c_str(), 1);
        else
            unsetenv("ASAN_OPTIONS");
    }

    /// Keeps the core thread on one request of `client`'s until Release().
    uint32_t Hold() {
        modem.IgnoreNext("+TAG");
        const uint32_t packetId = client.Send(TRV_CMD_SEND_AT_COMMAND, TaggedRequest("held"));
        WaitForCommand("+TAG");
        return packetId;
    }
    void Release() { modem.Send("\r\nOK\r\n"); }
    /// The API thread takes a client's packets in order, so once the gate has answered one itself, it has
    /// queued those that the client sent before, and done with every connection that it had seen close.
    void AwaitQueued() { ASSERT_EQ(client.Request(TRV_CMD_GET_DIAGNOSIS).ErrorCode, TRV_NO_ERRORS); }
    /// Floods the held service with full requests `cmdId` from every other client, and checks what it costs.
    void FloodOnce(uint32_t cmdId, ErrorCode answered);

private:
    std::optional<std::string> m_asanOptions;
};

TEST_F(Flood, OfFullRequestsIsRefusedBeyondEachClientsShareAndCostsTheOthersABoundedWait) {
    pc.Set("NCoreClients", kClients);
    StartWithModemAndNoLog();
    // The service has reached its working size once, as it has after any request.
    ASSERT_EQ(client.Request(TRV_CMD_GET_IMEI).ErrorCode, TRV_NO_ERRORS);
    // A query that asks the module, one that reads no more of its payload than whether there is one, a setter
    // that reads a word and whether anything follows it, and a deletion that reads two; the last three refuse
    // a full payload.
    struct Case {
        uint32_t cmdId;
        ErrorCode answered;
    };
    for (const auto& [cmdId, answered] : {Case{TRV_CMD_GET_INDICATORS, TRV_NO_ERRORS},
                                          {TRV_CMD_GET_GPS_SUPL_CONFIG, TRV_INVALID_PARAMETER},
                                          {TRV_CMD_CONFIG_SET_AUTOCONNECT_STARTUP, TRV_INVALID_PARAMETER},
                                          {TRV_CMD_SMS_DELETE_PDU, TRV_INVALID_PARAMETER}}) {
        SCOPED_TRACE(cmdId);
        FloodOnce(cmdId, answered);
    }
}

void Flood::FloodOnce(uint32_t cmdId, ErrorCode answered) {
    const ProcessUsage before = UsageOf(*service);

    std::list<RawClient> flooders;
    while (flooders.size() < kFlooders)
        flooders.emplace_back(port);
    const uint32_t held = Hold();
    for (RawClient& flooder : flooders)
        flooder.SendBytes(FullRequests(cmdId, kQueueShare + kExcess, 1));

    // What is past the share is answered at once, while the core is still held, each as its own request.
    for (RawClient& flooder : flooders) {
        std::set<uint32_t> refused;
        for (const Received& answer : Responses(flooder, kExcess)) {
            EXPECT_EQ(answer.CmdId, cmdId);
            EXPECT_EQ(answer.ErrorCode, TRV_INTERNAL_ERROR);
            EXPECT_TRUE(answer.payload.empty());
            refused.insert(answer.PacketId);
        }
        EXPECT_EQ(refused.size(), kExcess);
        EXPECT_GT(*refused.begin(), kQueueShare);
    }
    // Another client still has its share.
    const uint32_t imei = client.Send(TRV_CMD_GET_IMEI);
    const ProcessUsage flooded = UsageOf(*service);

    Release();
    EXPECT_EQ(client.WaitForResponse(held).ErrorCode, TRV_NO_ERRORS);
    const Received answer = client.WaitForResponse(imei);
    EXPECT_EQ(answer.ErrorCode, TRV_NO_ERRORS);
    EXPECT_FALSE(answer.Text().empty());
    for (RawClient& flooder : flooders) {
        for (const Received& response : Responses(flooder, kQueueShare))
            EXPECT_EQ(response.ErrorCode, answered) << response.PacketId;
    }
    flooders.clear();
    // The flood is over; the service goes on working and holds no more than before.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(client.Request(TRV_CMD_GET_IMEI).ErrorCode, TRV_NO_ERRORS);
    const ProcessUsage after = UsageOf(*service);

    std::printf("resident: %ld KiB before, %ld KiB with %zu requests queued, %ld KiB after\n",
                before.residentKiB, flooded.residentKiB, kFlooders * kQueueShare, after.residentKiB);
    // Kept whole, the payloads alone would be 74 MiB. A sanitizer's own bookkeeping grows with every
    // allocation, so it is the growth that is measured there.
    const long baseline = std::string_view{TRV_SANITIZE}.empty() ? 0 : before.residentKiB;
    EXPECT_LT(flooded.residentKiB - baseline, 64 * kMiB);
    if (std::string_view{TRV_SANITIZE}.empty()) {
        EXPECT_LT(after.residentKiB, before.residentKiB + 8 * kMiB);
    }
}

/// The tagged AT commands that reached the modem, by their tags, in their order.
std::vector<std::string> TagsSeen(const sim::Modem& modem) {
    constexpr std::string_view kTag = "AT+TAG=";
    std::vector<std::string> tags;
    for (const std::string& command : modem.Commands()) {
        if (const size_t at = command.find(kTag); at != command.npos)
            tags.push_back(
                command.substr(at + kTag.size(), command.find_first_of("\r\n", at) - at - kTag.size()));
    }
    return tags;
}

/// `count` tagged requests, "<prefix>0" on.
Bytes TaggedRequests(const std::string& prefix, size_t count) {
    PayloadWriter out;
    for (size_t i = 0; i < count; ++i) {
        const CommandPacket request{.CmdId = TRV_CMD_SEND_AT_COMMAND,
                                    .PacketId = static_cast<uint32_t>(i + 1),
                                    .payload = TaggedRequest(prefix + std::to_string(i))};
        out.Raw(request.Serialize());
    }
    return out.Take();
}

TEST_F(Flood, CostsAnotherClientOneRequestOfEachFlooder) {
    constexpr size_t kFlooding = 3;
    StartWithModemAndNoLog();
    std::list<RawClient> flooders;
    while (flooders.size() < kFlooding)
        flooders.emplace_back(port);
    Hold();
    size_t flooding = 0;
    for (RawClient& flooder : flooders) {
        // One past the share, whose refusal tells that the share is queued.
        flooder.SendBytes(TaggedRequests("f" + std::to_string(flooding++) + "-", kQueueShare + 1));
        ASSERT_EQ(Responses(flooder, 1)[0].ErrorCode, TRV_INTERNAL_ERROR);
    }
    const uint32_t mine = client.Send(TRV_CMD_SEND_AT_COMMAND, TaggedRequest("mine"));
    AwaitQueued();
    Release();
    EXPECT_TRUE(HasOnlyTag(client.WaitForResponse(mine), "mine"));

    const std::vector<std::string> tags = TagsSeen(modem);
    const auto at = std::find(tags.begin(), tags.end(), "mine");
    ASSERT_NE(at, tags.end());
    // Behind the request that held the core and one of each flooder.
    EXPECT_LE(at - tags.begin(), 1 + kFlooding);
    for (RawClient& flooder : flooders) {
        const std::vector<Received> answers = Responses(flooder, kQueueShare);
        // Each flooder's in the order in which it sent them.
        for (size_t i = 0; i < answers.size(); ++i)
            ASSERT_EQ(answers[i].PacketId, i + 1);
    }
}

TEST_F(Flood, FromProgramsThatCloseLeavesOneShareOfTheirRequestsAndTheLastOnesRun) {
    constexpr size_t kPrograms = 3;
    StartWithModem();
    Hold();
    for (size_t program = 0; program < kPrograms; ++program) {
        RawClient closing{port};
        closing.SendBytes(TaggedRequests("p" + std::to_string(program) + "-", kQueueShare));
    }
    WaitForLog("ApiThread: Closing Socket", kPrograms);
    const uint32_t mine = client.Send(TRV_CMD_SEND_AT_COMMAND, TaggedRequest("mine"));
    AwaitQueued();
    Release();
    EXPECT_TRUE(HasOnlyTag(client.WaitForResponse(mine), "mine"));
    const std::string last = "p" + std::to_string(kPrograms - 1) + "-" + std::to_string(kQueueShare - 1);
    WaitForCommand("AT+TAG=" + last);

    std::vector<std::string> fromPrograms;
    for (const std::string& tag : TagsSeen(modem)) {
        if (tag[0] == 'p')
            fromPrograms.push_back(tag);
    }
    ASSERT_EQ(fromPrograms.size(), kQueueShare);
    EXPECT_EQ(fromPrograms.front(), "p" + std::to_string(kPrograms - 1) + "-0");
    EXPECT_EQ(fromPrograms.back(), last);
}

TEST_F(Flood, OfRemindersLeavesOneWaitingOfEachKind) {
    constexpr size_t kReminders = 5000;
    StartWithModemAndNoLog();
    const ProcessUsage before = UsageOf(*service);
    for (size_t sent = 0; sent < kReminders; sent += kQueueShare) {
        // Within the share, so that each one is taken.
        std::vector<uint32_t> packetIds;
        for (size_t i = 0; i < kQueueShare; ++i) {
            const uint32_t id = TRV_CMD_MODULE_UPGRADE_VERIFY + static_cast<uint32_t>((sent + i) % 3);
            packetIds.push_back(client.Send(id, Words(0)));
        }
        for (const uint32_t packetId : packetIds)
            ASSERT_EQ(client.WaitForResponse(packetId).ErrorCode, TRV_NO_ERRORS);
    }
    const ProcessUsage after = UsageOf(*service);
    EXPECT_LE(after.threads, before.threads + 5) << "from " << before.threads;
}

}  // namespace
}  // namespace trv::test
