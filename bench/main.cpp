// Measures the real service beside floors that do the same I/O and nothing else, in the same run.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <trelvane/api.h>

#include "bench/wire.h"
#include "platform/clock.h"
#include "platform/format.h"
#include "platform/shared_library.h"
#include "tests/rig/process_usage.h"
#include "tests/rig/service_test.h"

namespace trv::bench {
namespace {

constexpr size_t kListeners = 20;
constexpr size_t kEventBurst = 100;
constexpr uint32_t kIdleSeconds = 30;

Bytes Request(uint32_t id, size_t times = 1) {
    PayloadWriter out;
    while (times-- > 0)
        out.Raw(CommandPacket{.CmdId = id}.Serialize());
    return out.Take();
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

void Add(const char* name, std::function<void()> iteration) {
    benchmark::RegisterBenchmark(name,
                                 [iteration = std::move(iteration)](benchmark::State& state) {
                                     while (state.KeepRunning())
                                         iteration();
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
        AddRoundTrip("10000 queued", wire, TRV_CMD_GET_INDICATORS, 10000);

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
