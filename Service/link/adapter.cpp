#include "Service/link/adapter.h"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>

#include "debuglog/log.h"
#include "platform/adapters/adapters.h"
#include "platform/event.h"
#include "platform/text.h"

namespace trv {
namespace {

constexpr int kLogComponent = log::kTransport;

constexpr uint32_t kCapturePeriodMs = 2000;
constexpr uint32_t kIdlePeriodMs = 10000;
constexpr uint32_t kMinReadIntervalMs = 500;
constexpr uint32_t kMaxRateIntervalMs = 5000;
/// More than the module can carry in one period: the counter was reset, or misread.
constexpr uint32_t kMaxDelta = 5'000'000;

constexpr char kStatProc[] = "TP_StatProc";

/// Follows one of the adapter's 32-bit counters.
struct Direction {
    const char* name;
    uint32_t previous = 0;
    uint64_t bytes = 0;
    uint32_t rate = 0;
    uint32_t deltaTick = 0;

    void Count(uint32_t octets) {
        const uint32_t delta = octets - previous;
        previous = octets;
        if (delta >= kMaxDelta) {
            LOG_AS(kStatProc, log::kWarning, "Too large %s stat delta. Ignoring.", name);
            return;
        }
        bytes += delta;
        const uint32_t now = os::TickCount();
        if (const uint32_t elapsed = now - deltaTick; elapsed != 0 && elapsed < kMaxRateIntervalMs)
            rate = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{delta} * 1000 / elapsed, INT32_MAX));
        deltaTick = now;
    }
};

struct Octets {
    uint32_t tx = 0, rx = 0;
};

// One lock guards all of these.
std::mutex g_mutex;
PatternList g_ndisList;
os::NetworkInterface g_adapter;
std::optional<Octets> g_lastRead;
uint32_t g_lastReadTick = 0;
Direction g_tx{"TX"}, g_rx{"RX"};
bool g_capturing = false;
bool g_running = false;
std::unique_ptr<os::Event> g_statEvent;

std::thread g_thread;

void UpdateMibTable() {
    g_adapter = {};
    g_lastRead.reset();
    if (g_ndisList.empty()) {
        LOG_CRITICAL("No NDIS match devices");
        return;
    }
    int best = 0;
    for (const os::NetworkInterface& row : os::ListInterfaces()) {
        if (row.adminStatus != os::NetworkInterface::kAdminUp)
            continue;
        for (const std::u16string& pattern : g_ndisList) {
            if (const int grade = TP_MatchNdisDescription(pattern, row.description); grade > best) {
                best = grade;
                g_adapter = row;
                LOG_INFO("Found!%d NDIS Dev in MIB: mtu=%d, admin=%d, oper=%d: %s", grade, row.mtu,
                         row.adminStatus, row.operStatus, row.description);
            }
        }
    }
    if (best == 0)
        LOG_CRITICAL("No NDIS matching devices found in MIB table");
}

std::optional<Octets> TP_GetRawNetStats() {
    if (g_adapter.index == 0)
        return std::nullopt;
    const uint32_t now = os::TickCount();
    if (const uint32_t age = now - g_lastReadTick; g_lastRead && age > 0 && age < kMinReadIntervalMs) {
        LOG_INFO("Too tight statistic read. Using cached values.");
        return g_lastRead;
    }
    const auto row = os::ReadInterface(g_adapter.index);
    g_lastReadTick = now;
    g_lastRead = row ? std::optional{Octets{row->txOctets, row->rxOctets}} : std::nullopt;
    return g_lastRead;
}

void CountTraffic() {
    const auto octets = TP_GetRawNetStats();
    if (!octets) {
        LOG_AS(kStatProc, log::kWarning, "Failed to read IP statistics.");
        return;
    }
    g_tx.Count(octets->tx);
    g_rx.Count(octets->rx);
    LOG_AS(kStatProc, log::kTrace, "IP STAT: TX=%d (%d) RX=%d (%d)", static_cast<uint32_t>(g_tx.bytes),
           g_tx.rate, static_cast<uint32_t>(g_rx.bytes), g_rx.rate);
}

void TP_StatProc(os::Event& wake) {
    LOG_INFO("Statistics thread started.");
    bool counting = false;
    for (;;) {
        wake.Wait(counting ? kCapturePeriodMs : kIdlePeriodMs);
        const std::lock_guard lock{g_mutex};
        if (!g_running)
            break;
        if (counting != g_capturing)
            LOG_INFO("Turning %s statatistics counting.", g_capturing ? "on" : "off");
        counting = g_capturing;
        if (counting)
            CountTraffic();
    }
    LOG_INFO("Statistics thread ended.");
}

}  // namespace

int TP_MatchNdisDescription(std::u16string_view pattern, std::string_view description) {
    const std::string narrow = Narrow(pattern);
    const size_t same = std::ranges::mismatch(narrow, description).in1 - narrow.begin();
    const std::string_view rest = description.substr(same);
    if (same == narrow.size())
        return rest.empty() ? 2 : 0;
    if (narrow[same] != '*')
        return 0;
    return rest.empty() || (rest.size() == 3 && rest[1] == '#') ? 2 : 1;
}

bool TP_StartStatistics(const PatternList& ndisList) {
    const std::lock_guard lock{g_mutex};
    g_ndisList = ndisList;
    g_statEvent = std::make_unique<os::Event>(os::Event::AutoReset, "TRV.StatEvent");
    g_running = true;
    try {
        g_thread = std::thread{TP_StatProc, std::ref(*g_statEvent)};
    } catch (const std::system_error& error) {
        LOG_AS("TP_OpenDevice", log::kError, "Failed to create stat thread, lasterror = %d",
               error.code().value());
        return false;
    }
    UpdateMibTable();
    return true;
}

void TP_StopStatistics() {
    std::unique_lock lock{g_mutex};
    g_running = false;
    const auto wake = std::move(g_statEvent);
    lock.unlock();
    if (g_thread.joinable()) {
        wake->Set();
        g_thread.join();
    }
}

void TP_IpStatControl(bool capture, bool reset) {
    LOG_INFO("IP Statistics capturing = %d", capture);
    const std::lock_guard lock{g_mutex};
    if (capture) {
        const auto snapshot = TP_GetRawNetStats();
        if (!snapshot)
            LOG_WARNING("Failed to read IP statistics.");
        g_tx.previous = snapshot ? snapshot->tx : 0;
        g_rx.previous = snapshot ? snapshot->rx : 0;
    } else if (g_capturing) {
        // What has passed since the thread last looked belongs to the connection too.
        CountTraffic();
    }
    if (reset)
        g_tx.bytes = g_rx.bytes = 0;
    g_capturing = capture;
    if (capture && g_statEvent)
        g_statEvent->Set();
}

NetStats TP_GetNetStats() {
    const std::lock_guard lock{g_mutex};
    return {g_tx.bytes, g_rx.bytes, g_tx.rate, g_rx.rate};
}

TransportResult TP_GetIpAddress(std::string& address) {
    const std::lock_guard lock{g_mutex};
    address.clear();
    if (g_adapter.index == 0 || !os::ReadInterface(g_adapter.index)) {
        LOG_INFO("MibRow index has changed, update Mibtable!");
        UpdateMibTable();
        if (g_adapter.index == 0)
            return TP_OPEN_FAILED;
    }
    LOG_TRACE("sMibRowIndex: %d adminstatus: %d, operstatus: %d ", g_adapter.index, g_adapter.adminStatus,
              g_adapter.operStatus);
    const auto found = os::ReadInterfaceAddress(g_adapter.index);
    if (!found)
        return TP_OPEN_FAILED;
    address = *found;
    return address.empty() ? TP_NO_DEVICE : TP_OK;
}

}  // namespace trv
