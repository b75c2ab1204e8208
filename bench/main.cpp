// Measures the real service beside floors that do the same I/O and nothing else, in the same run.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <trelvane/api.h>

#include <atomic>

#include "bench/wire.h"
#include "platform/clock.h"
#include "platform/format.h"
#include "platform/shared_library.h"
#include "platform/text.h"
#include "tests/rig/process_usage.h"
#include "tests/rig/service_test.h"

namespace trv::bench {
namespace {

constexpr size_t kListeners = 20;
constexpr size_t kEventBurst = 100;
constexpr uint32_t kIdleSeconds = 30;
/// The most requests of one client that the service keeps waiting.
constexpr size_t kShare = 1000;

Bytes Request(uint32_t id, size_t times = 1, Bytes payload = {}) {
    PayloadWriter out;
    while (times-- > 0)
        out.Raw(CommandPacket{.CmdId = id, .payload = payload}.Serialize());
    return out.Take();
}

Bytes FullRequest(uint32_t id, size_t times = 1) {
    return Request(id, times, Bytes(kMaxRequestPayload, 0x5A));
}

/// A client that sends requests with full payloads without pause, in the way of everyone else, and takes what
/// comes back without looking at it.
class Flooder {
public:
    explicit Flooder(uint16_t port) : m_wire(Wire::To(port)) {}

    /// Returns once the service refuses some, so that the client has as much queued as it may.
    void Start() {
        m_quit = false;
        m_refused = 0;
        m_thread = std::thread{[this] {
            const Bytes batch = FullRequest(TRV_CMD_GET_INDICATORS, kBatch);
            while (!m_quit) {
                m_wire.Send(batch);
                m_sent += kBatch;
                Drain(MSG_DONTWAIT);
            }
        }};
        while (m_refused == 0)
            std::this_thread::yield();
    }

    /// Returns once every request sent has had its answer.
    void Stop() {
        m_quit = true;
        m_thread.join();
        while (m_answered < m_sent)
            Drain(0);
    }

private:
    static constexpr size_t kBatch = 64;

    void Drain(int flags) {
        uint8_t block[65536];
        const ssize_t count = recv(m_wire.Descriptor(), block, sizeof block, flags);
        if (count <= 0)
            return;
        m_stream.insert(m_stream.end(), block, block + count);
        size_t at = 0;
        while (const auto header = PacketHeader::Parse(ByteView{m_stream}.subspan(at))) {
            if (m_stream.size() - at < kPacketHeaderSize + header->PayloadSize)
                break;
            ++m_answered;
            m_refused += header->ErrorCode != TRV_NO_ERRORS;
            at += kPacketHeaderSize + header->PayloadSize;
        }
        m_stream.erase(m_stream.begin(), m_stream.begin() + static_cast<long>(at));
    }

    Wire m_wire;
    std::thread m_thread;
    std::atomic<bool> m_quit{false};
    std::atomic<size_t> m_refused{0};
    size_t m_sent = 0;
    size_t m_answered = 0;
    Bytes m_stream;
};

/// An import list of at most this many bytes, with one profile a line.
std::string ImportList(size_t bytes, std::string_view apn) {
    std::string list;
    for (int i = 0;; ++i) {
        const std::string line = Format("Imported profile %05d,%s,user,secret,,,,\n", i, apn);
        if (list.size() + line.size() > bytes)
            return list;
        list += line;
    }
}

/// Keeps the median time of each benchmark, in microseconds an iteration.
struct Medians : benchmark::BenchmarkReporter {
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.aggregate_name == "median")
                time[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> time;
};

/// `before` and `after` run around each run of iterations, untimed.
void Add(
    const char* name, std::function<void()> iteration, std::function<void()> before = [] {},
    std::function<void()> after = [] {}) {
    benchmark::RegisterBenchmark(name,
                                 [iteration = std::move(iteration), before = std::move(before),
                                  after = std::move(after)](benchmark::State& state) {
                                     before();
                                     while (state.KeepRunning())
                                         iteration();
                                     after();
                                 })
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(0.1)
        ->Repetitions(15);
}

/// Runs what has been added, in random turns, so that a change in the machine's load hits all alike.
std::map<std::string, double> RunAdded() {
    Medians medians;
    benchmark::RunSpecifiedBenchmarks(&medians);
    benchmark::ClearRegisteredBenchmarks();
    return medians.time;
}

void AddRoundTrip(const char* name, Wire& wire, uint32_t id, size_t count = 1) {
    Add(name, [&wire, count, requests = Request(id, count)] {
        wire.Send(requests);
        wire.ReceivePackets(count);
    });
}

void PrintRow(const char* work, double time, const char* floorName, double floor, double reach) {
    std::printf("%-34s %8.1f us   %-20s %8.1f us   %5.2f times (reach %.1f)%s\n", work, time, floorName, floor,
                time / floor, reach, time / floor > reach ? "  MISSED" : "");
}

class Bench : test::ServiceTest {
public:
    void TestBody() override {
        pc.Set("NCoreClients", kListeners);
        StartWithModemAndNoLog();
        MeasureIdle();
        client = {};
        MeasureEvents();
        MeasureRequests();
        MeasureFlood();
        MeasureImport();
        StopService();
    }

private:
    void MeasureIdle() {
        // Past the one-shot timers of the start, such as the GPS report's delay of 1.5 s.
        os::Sleep(3000);
        const test::ProcessUsage before = test::UsageOf(*service);
        os::Sleep(kIdleSeconds * 1000);
        const test::ProcessUsage after = test::UsageOf(*service);

        // Every timer that runs while a ready modem sits idle, with how often it fires. The internet monitor
        // polls for its first 20 times, so it is still at it here.
        constexpr std::pair<const char*, uint32_t> kTimers[] = {
            {"the API thread's select", 5},
            {"the statistics thread", 10},
            {"the internet monitor's poll", 10},
            {"the main loop's idle wait", 30},
        };
        long expected = 0;
        for (const auto& [timer, seconds] : kTimers)
            expected += (kIdleSeconds + seconds - 1) / seconds;
        const long wakeUps = after.wakeUps - before.wakeUps;
        const double residentMiB = static_cast<double>(after.residentKiB) / 1024;
        const std::string work = Format("idle with a modem present, %u s", kIdleSeconds);
        std::printf("%-34s %8ld wakes  %-20s %8ld wakes  (reach: no more)%s\n", work.c_str(), wakeUps,
                    "its timers'", expected, wakeUps > expected ? "  MISSED" : "");
        std::printf("%-34s %8.1f MiB resident in %zu threads (reach: under 16)%s\n", "", residentMiB,
                    after.threads, residentMiB >= 16 ? "  MISSED" : "");
        std::string timers;
        for (const auto& [timer, seconds] : kTimers)
            timers += Format("%s%s %u s", timers.empty() ? "" : ", ", timer, seconds);
        std::printf("  the timers: %s\n", timers.c_str());
    }

    void MeasureEvents() {
        std::vector<Wire> listeners;
        while (listeners.size() < kListeners) {
            Wire& wire = listeners.emplace_back(Wire::To(port));
            wire.Send(Request(TRV_CMD_GET_DIAGNOSIS));
            wire.ReceivePackets();
        }
        std::string reports;
        for (size_t i = 0; i < kEventBurst; ++i)
            reports += "\r\n+CIEV: 2,3\r\n";
        Add("events", [&] {
            modem.Send(reports);
            for (Wire& wire : listeners)
                wire.ReceivePackets(kEventBurst);
        });

        const Bytes event = CommandPacket::Event(TRV_EVENT_RSSI, Words(3)).Serialize();
        BareServer sender{kListeners, [&event](std::vector<Wire>& ends) {
                              const bool asked = ends[0].ReceivePackets();
                              for (size_t i = 0; asked && i < kEventBurst * kListeners; ++i)
                                  ends[i % kListeners].Send(event);
                              return asked;
                          }};
        Add("sends", [&] {
            sender.clients[0].Send(event);
            for (Wire& wire : sender.clients)
                wire.ReceivePackets(kEventBurst);
        });

        auto time = RunAdded();
        PrintRow("an event to 20 clients", time["events"] / kEventBurst, "20 bare sends",
                 time["sends"] / kEventBurst, 1.5);
    }

    void MeasureRequests() {
        Wire wire = Wire::To(port);
        AddRoundTrip("direct", wire, TRV_CMD_GET_DIAGNOSIS);
        AddRoundTrip("exchange", wire, TRV_CMD_GET_INDICATORS);
        AddRoundTrip("10 queued", wire, TRV_CMD_GET_INDICATORS, 10);
        // Spread over clients, since the service keeps only a share of each one's waiting.
        std::vector<Wire> crowd;
        while (crowd.size() * kShare < 10000)
            crowd.push_back(Wire::To(port));
        Add("10000 queued", [&crowd, requests = Request(TRV_CMD_GET_INDICATORS, kShare)] {
            for (Wire& member : crowd)
                member.Send(requests);
            for (Wire& member : crowd)
                member.ReceivePackets(kShare);
        });

        const os::SharedLibrary library{test::LinuxBinary(os::ProductLibraryFileName("TrelvaneApi-c"))};
        trelvane::IMbnSignal* signal = library.Find<decltype(trelvane::IMbnSignalGetNew)>("IMbnSignalGetNew")();
        Add("library", [signal] {
            if (uint32_t strength = 0; signal->GetSignalStrength(&strength) != trelvane::MBN_OK)
                throw std::runtime_error{"GetSignalStrength failed"};
        });

        const Bytes answer = CommandPacket{}.Response(TRV_NO_ERRORS, Words(0, 0, 0)).Serialize();
        BareServer echo{1, [&answer](std::vector<Wire>& ends) {
                            return ends[0].ReceivePackets() && (ends[0].Send(answer), true);
                        }};
        AddRoundTrip("echo", echo.clients[0], TRV_CMD_GET_DIAGNOSIS);

        // The service holds its modem's port, so the relay gets a twin.
        pc.Write("twin/devices.toml", "");
        sim::Modem twin{pc.Path("twin")};
        twin.Plug();
        const os::FileDescriptor line{open(twin.PortPath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)};
        BareServer relay{1, [&](std::vector<Wire>& ends) {
                             return ends[0].ReceivePackets() && Exchange(line.Get()) &&
                                    (ends[0].Send(answer), true);
                         }};
        AddRoundTrip("relay", relay.clients[0], TRV_CMD_GET_INDICATORS);

        auto time = RunAdded();
        signal->Release();
        PrintRow("direct answer (706)", time["direct"], "bare echo", time["echo"], 1.3);
        PrintRow("request with one AT exchange (12)", time["exchange"], "bare relay", time["relay"], 2);
        PrintRow("the same through the library", time["library"], "bare relay", time["relay"], 3);
        PrintRow("a request with 10,000 queued", time["10000 queued"] / 10000, "with 10 queued",
                 time["10 queued"] / 10, 1.2);
    }

    /// What a client that asks the module once waits while another floods the service, beside its wait alone.
    void MeasureFlood() {
        Wire asker = Wire::To(port);
        Flooder flooder{port};
        const Bytes indicators = Request(TRV_CMD_GET_INDICATORS);
        Add(
            "flood",
            [&] {
                asker.Send(indicators);
                asker.ReceivePackets();
            },
            [&] { flooder.Start(); }, [&] { flooder.Stop(); });
        AddRoundTrip("alone", asker, TRV_CMD_GET_INDICATORS);

        auto time = RunAdded();
        PrintRow("another's request in a flood (12)", time["flood"], "alone", time["alone"], 3);
        std::printf("  the flooder keeps a full share of %zu requests waiting\n", kShare);
    }

    /// Imports a list over the same list with another APN, so that each profile changes and is saved. A large
    /// list is measured after a small one, whose profiles are then too few to count.
    void MeasureImport() {
        constexpr size_t kSmall = 10 << 10, kLarge = 1 << 20;
        Wire wire = Wire::To(port);
        std::map<size_t, double> time;
        for (const size_t bytes : {kSmall, kLarge}) {
            std::vector<Bytes> requests;
            for (const char* apn : {"one.example", "two.example"}) {
                const std::string name = Format("import-%d-%s.csv", bytes, apn);
                pc.Write(name, ImportList(bytes, apn));
                requests.push_back(Request(TRV_CMD_IMPORT_PROFILE_LIST, 1,
                                           PayloadWriter{}.Text16(FromUtf8(pc.Path(name))).Take()));
            }
            Add("import", [&wire, requests, turn = size_t{0}]() mutable {
                wire.Send(requests[turn++ % requests.size()]);
                wire.ReceivePackets();
            });
            time[bytes] = RunAdded()["import"];
        }
        PrintRow("an import of 1 MiB", time[kLarge], "one of 10 KiB", time[kSmall], 100);
    }

    static bool Exchange(int line) {
        os::WriteAll(line, "AT+CIND?\r\n");
        std::string answer;
        while (!answer.ends_with("OK\r\n")) {
            char block[256];
            const ssize_t count = read(line, block, sizeof block);
            if (count <= 0)
                return false;
            answer.append(block, count);
        }
        return true;
    }
};

}  // namespace
}  // namespace trv::bench

int main(int, char** argv) {
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char* arguments[] = {argv[0], interleave};
    int count = 2;
    benchmark::Initialize(&count, arguments);
    trv::bench::Bench{}.TestBody();
    return 0;
}
