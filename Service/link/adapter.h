#pragma once

// The module's network adapter, which carries the connection's traffic. Any thread may call these.

#include "Service/link/transport.h"

namespace trv {

/// Since the last reset; the rates are bytes a second.
struct NetStats {
    uint64_t txBytes = 0, rxBytes = 0;
    uint32_t txRate = 0, rxRate = 0;
};

/// The transport brackets each opening of the port with these. They select the adapter, and run the thread
/// that follows its counters. False when the thread could not be started.
bool TP_StartStatistics(const PatternList& ndisList);
void TP_StopStatistics();

void TP_IpStatControl(bool capture, bool reset);
NetStats TP_GetNetStats();

/// TP_NO_DEVICE while the adapter has no IPv4 address; TP_OPEN_FAILED without an adapter or an address table.
TransportResult TP_GetIpAddress(std::string& address);

/// 2 for the adapter itself, also as "... #2"; 1 for a description that merely starts alike; else 0.
int TP_MatchNdisDescription(std::u16string_view pattern, std::string_view description);

}  // namespace trv
