#pragma once

// What a module error says about the SIM: one table for the service, which keeps the SIM's state, and for the
// client library, which tells programs why a request failed.

#include <optional>

#include "protocol/errors.h"
#include "protocol/module_types.h"

namespace trv {

/// What a program is told the SIM wants.
enum class SimComplaint {
    None,
    NotInserted,
    Failure,
    CodeRequired,  ///< A PIN or PUK, of the SIM or of one of the module's locks.
    WrongCode,
};

/// In SimError::afterCommand: the state stays as the last query found it.
inline constexpr std::nullopt_t kSimStateStays = std::nullopt;

struct SimError {
    ErrorCode error;
    /// The state of the SIM when the module answers the lock query (AT+CPIN?) with this error; SIM_UNKNOWN
    /// where that answer does not tell it.
    SimLockState whenQueried;
    /// The state that a failed command leaves, or kSimStateStays. A missing or failed SIM, and a PUK that is
    /// asked for, are taken from a command's error; a busy or wrong SIM only from the query's.
    std::optional<SimLockState> afterCommand;
    SimComplaint complaint;
    /// The answer to a code that was given is the SIM's verdict, so that its counters of attempts are worth
    /// reading back.
    bool verdict;
};

inline constexpr SimError kSimErrors[] = {
    {.error = kCmePhSimPin,
     .whenQueried = SIM_UNKNOWN,
     .afterCommand = kSimStateStays,
     .complaint = SimComplaint::CodeRequired,
     .verdict = false},
    {.error = kCmeSimNotInserted,
     .whenQueried = SIM_NOT_INSERTED,
     .afterCommand = SIM_NOT_INSERTED,
     .complaint = SimComplaint::NotInserted,
     .verdict = true},
    {.error = kCmeSimPin,
     .whenQueried = SIM_UNKNOWN,
     .afterCommand = kSimStateStays,
     .complaint = SimComplaint::CodeRequired,
     .verdict = true},
    {.error = kCmeSimPuk,
     .whenQueried = SIM_UNKNOWN,
     .afterCommand = SIM_PUK,
     .complaint = SimComplaint::CodeRequired,
     .verdict = true},
    {.error = kCmeSimFailure,
     .whenQueried = SIM_FAILURE,
     .afterCommand = SIM_FAILURE,
     .complaint = SimComplaint::Failure,
     .verdict = true},
    {.error = kCmeSimBusy,
     .whenQueried = SIM_BUSY,
     .afterCommand = kSimStateStays,
     .complaint = SimComplaint::None,
     .verdict = false},
    {.error = kCmeSimWrong,
     .whenQueried = SIM_WRONG,
     .afterCommand = kSimStateStays,
     .complaint = SimComplaint::None,
     .verdict = false},
    {.error = kCmeIncorrectPassword,
     .whenQueried = SIM_UNKNOWN,
     .afterCommand = kSimStateStays,
     .complaint = SimComplaint::WrongCode,
     .verdict = true},
    {.error = kCmeSimPin2,
     .whenQueried = SIM_UNKNOWN,
     .afterCommand = kSimStateStays,
     .complaint = SimComplaint::CodeRequired,
     .verdict = true},
    {.error = kCmeSimPuk2,
     .whenQueried = SIM_UNKNOWN,
     .afterCommand = kSimStateStays,
     .complaint = SimComplaint::CodeRequired,
     .verdict = true},
    {.error = kCmeNetworkPin,
     .whenQueried = SIM_UNKNOWN,
     .afterCommand = kSimStateStays,
     .complaint = SimComplaint::CodeRequired,
     .verdict = false},
    {.error = kCmeNetworkSubsetPin,
     .whenQueried = SIM_UNKNOWN,
     .afterCommand = kSimStateStays,
     .complaint = SimComplaint::CodeRequired,
     .verdict = false},
    {.error = kCmeServiceProviderPin,
     .whenQueried = SIM_UNKNOWN,
     .afterCommand = kSimStateStays,
     .complaint = SimComplaint::CodeRequired,
     .verdict = false},
    {.error = kCmeCorporatePin,
     .whenQueried = SIM_UNKNOWN,
     .afterCommand = kSimStateStays,
     .complaint = SimComplaint::CodeRequired,
     .verdict = false},
    {.error = kCmeCorporatePuk,
     .whenQueried = SIM_UNKNOWN,
     .afterCommand = kSimStateStays,
     .complaint = SimComplaint::CodeRequired,
     .verdict = false},
    // What the module answers to a network lock's code while that lock's timer runs.
    {.error = kCmeUnknown,
     .whenQueried = SIM_UNKNOWN,
     .afterCommand = kSimStateStays,
     .complaint = SimComplaint::None,
     .verdict = true},
};

/// The row of a "+CME ERROR"; nothing for any other code.
constexpr const SimError* FindSimError(ErrorCode error) {
    for (const SimError& row : kSimErrors) {
        if (row.error == error)
            return &row;
    }
    return nullptr;
}

}  // namespace trv
