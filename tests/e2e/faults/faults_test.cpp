// The real service under a seeded run of faults. TRV_FAULTS sets how many, and TRV_SEED which.

#include <list>

#include "Service/core/cmd_handler.h"
#include "platform/clock.h"
#include "platform/format.h"
#include "sim/sms.h"
#include "tests/e2e/faults/busy_client.h"
#include "tests/rig/process_usage.h"
#include "tests/rig/service_test.h"

namespace trv::test {
namespace {

constexpr size_t kClients = 20;
/// The status word of AT+CMGL that lists every message.
constexpr uint32_t kAnyStatus = 4;

uint32_t FromEnvironment(const char* name, uint32_t otherwise) {
    const char* value = std::getenv(name);
    return value ? static_cast<uint32_t>(std::stoul(value)) : otherwise;
}

/// An SMS-DELIVER from +1234 in UCS-2, which says `text`.
std::string Deliver(std::string_view text) {
    std::string data;
    for (const char unit : text)
        data += Format("%04X", unit);
    return Format("000404912143000812304050607000%02X%s", data.size() / 2, data);
}

class Faults : public ServiceTest {
protected:
    void Unplug() {
        // Now, or in the middle of a command.
        const bool atOnce = random() % 2;
        client.ForgetEvents();
        atOnce ? modem.Unplug() : modem.UnplugAtNext("+TAG");
        // The clock runs, since the next "+TAG" may be queued behind a connection that checks its address. The
        // module may be lost for another reason first: it has to be this unplug that is seen.
        AdvanceUntil([this] { return !modem.IsPlugged(); }, 250);
        AdvanceUntil(
            [this] {
                while (client.CountEvents(TRV_EVENT_MODULE_STATE) > 0) {
                    if (client.WaitForEvent(TRV_EVENT_MODULE_STATE).Word() == MODULE_STATE_ABSENT)
                        return true;
                }
                return false;
            },
            250);
        modem.Plug();
    }

    void Silence() {
        client.ForgetEvents();
        modem.SetSilent(true);
        AdvanceUntil([this] { return client.CountEvents(TRV_EVENT_MODULE_STATE) > 0; }, 61000);
        modem.SetSilent(false);
    }

    void Dribble() {
        modem.SplitWrites(4 + random() % 12);
        AwaitWorkingService();
        modem.SplitWrites(0);
    }

    void Noise() {
        std::string noise(1 + random() % 3000, '\0');
        for (char& byte : noise)
            byte = static_cast<char>(random());
        modem.Send(noise + "\r\n");
    }

    void ReportInMidAnswer() {
        constexpr const char* kReports[] = {"+CIEV: 2,3",      "+CREG: 1,\"00AB\",\"0000CDEF\"",
                                            "+CGREG: 2",       "*ERINFO: 1,0,2",
                                            "*E2NAP: 0,27",    "*E2CHAN: 1,0,1,2140",
                                            "+CMTI: \"SM\",1", "*E2GPSSTAT: 1,1,0,1,0"};
        modem.ReportDuringNext(
            "+TAG", {kReports[random() % std::size(kReports)], kReports[random() % std::size(kReports)]});
    }

    void SuspendAndResume() {
        Control("suspend");
        Control("resume");
    }

    void Stall() {
        BusyClient& victim = Anyone();
        victim.Set(BusyClient::Stalled);
        AwaitWorkingService();
        victim.Set(BusyClient::Working);
    }

    void Vanish() {
        BusyClient& victim = Anyone();
        victim.Set(BusyClient::Vanishing);
        ASSERT_TRUE(Eventually([&] { return victim.Get() != BusyClient::Vanishing; }));
    }

    /// A few messages in each storage of the module, which every fault has to leave readable.
    void StoreMessages() {
        const auto module = modem.Get<sim::Sms>();
        for (int i = 0; i < 3; ++i) {
            for (sim::Sms::Storage* storage : {&module.feature->phone, &module.feature->sim}) {
                stored.push_back(Deliver(Format("%s %d", storage->name, i)));
                storage->Add({sim::Sms::Unread, stored.back()});
            }
        }
    }

    void ExpectEveryStoredMessage() {
        for (BusyClient& other : others)
            other.Set(BusyClient::Resting);
        std::optional<Received> answer;
        for (int attempt = 0; attempt < 5 && !(answer && answer->ErrorCode == TRV_NO_ERRORS); ++attempt) {
            // A link that a stuck command has restarted cancels or refuses it until the module is back.
            if (attempt > 0)
                AwaitWorkingService();
            answer = AwaitAnswer(client.Send(TRV_CMD_SMS_READ_ALL_PDU, Words(kAnyStatus)));
        }
        for (BusyClient& other : others)
            other.Set(BusyClient::Working);
        ASSERT_TRUE(answer) << "the stored messages cannot be read";
        ASSERT_EQ(answer->ErrorCode, TRV_NO_ERRORS);
        PayloadReader in{answer->payload};
        std::vector<std::string> read(in.U32());
        for (std::string& pdu : read) {
            in.Raw(12);
            pdu = in.Text();
        }
        ASSERT_TRUE(in.Done());
        EXPECT_THAT(read, testing::UnorderedElementsAreArray(stored));
    }

    /// With the clock running in the service's own steps: behind what the others have asked, a connection may
    /// be checking its address every 250 ms for 20 s, and a command whose echo or answer a fault has eaten
    /// waits 120 s for it. One large step would time the connection out instead, and a restart of the link
    /// cancels every request; so the clock jumps only once nothing has happened for longer than a connection
    /// checks.
    std::optional<Received> AwaitAnswer(uint32_t packetId) {
        constexpr uint32_t kStepMs = 250, kQuietMs = 25000, kLongestWaitMs = 125000;
        const uint32_t start = os::TickCount();
        client.ForgetEvents();
        modemWasBusy = false;
        for (uint32_t idleMs = 0; os::TickCount() - start < 120000;) {
            modemWasBusy = modemWasBusy || !modem.Commands().empty();
            modem.ClearCommands();
            for (const Received& response : client.TakeResponses(10)) {
                if (response.PacketId == packetId) {
                    modemWasBusy = modemWasBusy || !modem.Commands().empty();
                    return response;
                }
            }
            // A restart of the link has cancelled it.
            while (client.CountEvents(TRV_EVENT_MODULE_STATE) > 0) {
                if (client.WaitForEvent(TRV_EVENT_MODULE_STATE).Word() == MODULE_STATE_ABSENT)
                    return std::nullopt;
            }
            if (!modem.Commands().empty())
                idleMs = 0;
            else if (idleMs >= kLongestWaitMs)
                break;
            const uint32_t stepMs = idleMs < kQuietMs ? kStepMs : kLongestWaitMs - idleMs;
            Advance(stepMs);
            idleMs += stepMs;
        }
        return std::nullopt;
    }

    /// Once the waits that the service has begun are over: a delayed event has a thread of its own meanwhile.
    ProcessUsage QuietUsage() {
        // What was asked before has been answered by then, so that the step in time cuts no command short.
        AwaitWorkingService();
        Advance(60000);
        // What that step set off, and the commands that vanished clients left in the queue, run with the clock
        // in the service's own steps too: each report of a connection that the adapter does not share queues a
        // follow-up that checks the address for 20 s. The requests of vanished clients share one turn in each
        // round of the clients', so they may take a round for each of them: as many as one client may have
        // waiting.
        for (size_t attempt = 0; attempt < CCmdHandler::kMaxWaitingPerClient; ++attempt) {
            if (IsQuiet() && IsQuiet())
                return UsageOf(*service);
            // The module may have been lost meanwhile, and is back before the next turn.
            AwaitWorkingService();
        }
        throw std::runtime_error{"the service does not settle"};
    }

    /// A request that sends nothing to the modem gets through, and nothing else was sent meanwhile.
    bool IsQuiet() {
        modem.ClearCommands();
        const std::optional<Received> answer = AwaitAnswer(client.Send(TRV_CMD_GET_IP_ADDRESS));
        return answer && answer->ErrorCode == TRV_NO_ERRORS && !modemWasBusy;
    }

    BusyClient& Anyone() { return *std::next(others.begin(), static_cast<long>(random() % others.size())); }

    /// Until a request gets through to the modem and back.
    void AwaitWorkingService() {
        for (int attempt = 0; attempt < 10; ++attempt) {
            const std::string tag = std::to_string(random());
            const uint32_t packetId = client.Send(TRV_CMD_SEND_AT_COMMAND, TaggedRequest(tag));
            if (const auto answer = AwaitAnswer(packetId); !answer) {
                continue;
            } else if (answer->ErrorCode == TRV_NO_ERRORS) {
                ASSERT_TRUE(HasOnlyTag(*answer, tag)) << tag << " got " << answer->Text();
                return;
            } else {
                Control("arrival");
                AdvanceUntil(
                    [this] { return client.Request(TRV_CMD_GET_DIAGNOSIS).Word() == MODULE_STATE_READY; }, 250);
            }
        }
        FAIL() << "the service does not recover";
    }

    using Fault = std::pair<const char*, void (Faults::*)()>;
    static constexpr Fault kFaults[] = {
        {"unplug", &Faults::Unplug},
        {"silence", &Faults::Silence},
        {"dribble", &Faults::Dribble},
        {"noise", &Faults::Noise},
        {"report", &Faults::ReportInMidAnswer},
        {"suspend", &Faults::SuspendAndResume},
        {"stall", &Faults::Stall},
        {"vanish", &Faults::Vanish},
    };

    const uint32_t seed = FromEnvironment("TRV_SEED", 1);
    std::mt19937 random{seed};
    std::list<BusyClient> others;
    std::vector<std::string> stored;
    /// Whether the modem was sent anything while AwaitAnswer() waited.
    bool modemWasBusy = false;
};

TEST_F(Faults, LeaveAWorkingServiceThatHasLostAndLeakedNothing) {
    std::printf("TRV_SEED=%u\n", seed);
    std::fflush(stdout);
    modem.On("+TAG", [](const sim::Command& command) { return sim::Answer("tag " + command.Text(0)); });
    pc.Set("NCoreClients", kClients);
    StoreMessages();
    StartWithModemAndNoLog();
    const ProcessUsage before = QuietUsage();

    while (others.size() + 1 < kClients)
        others.emplace_back(port, random());
    for (uint32_t i = 0; i < FromEnvironment("TRV_FAULTS", 32) && !HasFailure(); ++i) {
        // Every kind once, and then by chance.
        const auto& [name, fault] = kFaults[i < std::size(kFaults) ? i : random() % std::size(kFaults)];
        SCOPED_TRACE(testing::Message() << "TRV_SEED=" << seed << ", fault " << i << ": " << name);
        ASSERT_NO_THROW((this->*fault)());
        ASSERT_NO_THROW(AwaitWorkingService());
        ASSERT_NO_THROW(ExpectEveryStoredMessage());
    }
    for (const BusyClient& other : others)
        EXPECT_GT(other.GoodAnswers(), 0u);
    others.clear();

    EXPECT_TRUE(Eventually([&] {
        const ProcessUsage now = QuietUsage();
        return now.threads == before.threads && now.descriptors == before.descriptors;
    })) << UsageOf(*service).threads
        << " threads and " << UsageOf(*service).descriptors << " descriptors, from " << before.threads
        << " and " << before.descriptors;
    // A sanitizer keeps freed memory, and looks for leaks itself when the service stops.
    if (std::string_view{TRV_SANITIZE}.empty()) {
        EXPECT_LT(UsageOf(*service).residentKiB, before.residentKiB + 2048);
    }
}

}  // namespace
}  // namespace trv::test
