#pragma once

// What a module error says about the SIM: one table for the service, which keeps the SIM's state, and for the
// client library, which tells programs why a request failed.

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

struct SimError {
    ErrorCode error;
    /// The state of the SIM when the module answers the lock query (AT+CPIN?) with this error; SIM_UNKNOWN
    /// where that answer does not tell it.
    SimLockState whenQueried;
    /// The state that a failed command leaves; SIM_UNKNOWN where the state stays as the last query found it.
    /// A missing or failed SIM, and a PUK that is asked for, are taken from a command's error; a busy or wrong
    /// SIM only from the query's.
    SimLockState afterCommand;
    SimComplaint complaint;
    /// The answer to a code that was given is the SIM's verdict, so that its counters of attempts are worth
    /// reading back.
    bool verdict;
};

inline constexpr SimError kSimErrors[] = {
    {kCmePhSimPin, SIM_UNKNOWN, SIM_UNKNOWN, SimComplaint::CodeRequired, false},
    {kCmeSimNotInserted, SIM_NOT_INSERTED, SIM_NOT_INSERTED, SimComplaint::NotInserted, true},
    {kCmeSimPin, SIM_UNKNOWN, SIM_UNKNOWN, SimComplaint::CodeRequired, true},
    {kCmeSimPuk, SIM_UNKNOWN, SIM_PUK, SimComplaint::CodeRequired, true},
    {kCmeSimFailure, SIM_FAILURE, SIM_FAILURE, SimComplaint::Failure, true},
    {kCmeSimBusy, SIM_BUSY, SIM_UNKNOWN, SimComplaint::None, false},
    {kCmeSimWrong, SIM_WRONG, SIM_UNKNOWN, SimComplaint::None, false},
    {kCmeIncorrectPassword, SIM_UNKNOWN, SIM_UNKNOWN, SimComplaint::WrongCode, true},
    {kCmeSimPin2, SIM_UNKNOWN, SIM_UNKNOWN, SimComplaint::CodeRequired, true},
    {kCmeSimPuk2, SIM_UNKNOWN, SIM_UNKNOWN, SimComplaint::CodeRequired, true},
    {kCmeNetworkPin, SIM_UNKNOWN, SIM_UNKNOWN, SimComplaint::CodeRequired, false},
    {kCmeNetworkSubsetPin, SIM_UNKNOWN, SIM_UNKNOWN, SimComplaint::CodeRequired, false},
    {kCmeServiceProviderPin, SIM_UNKNOWN, SIM_UNKNOWN, SimComplaint::CodeRequired, false},
    {kCmeCorporatePin, SIM_UNKNOWN, SIM_UNKNOWN, SimComplaint::CodeRequired, false},
    {kCmeCorporatePuk, SIM_UNKNOWN, SIM_UNKNOWN, SimComplaint::CodeRequired, false},
    // What the module answers to a network lock's code while that lock's timer runs.
    {kCmeUnknown, SIM_UNKNOWN, SIM_UNKNOWN, SimComplaint::None, true},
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
