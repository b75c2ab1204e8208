#pragma once

// The passwords that the SIM requests name by number: one table for the service, which checks what it is
// given, and for the client library, which checks it before it asks.

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace trv {

/// The number that TRV_CMD_UNLOCK_SIM and the facility requests give in their first word.
enum class SimPassword : uint32_t {
    Pin = 1,
    /// The PUK, followed by the new PIN.
    PukAndNewPin = 2,
    PhoneToSim = 3,
    Network = 4,
    NetworkSubset = 5,
    ServiceProvider = 6,
    Corporate = 7,
    Esl = 8,
};

constexpr uint32_t Number(SimPassword type) {
    return static_cast<uint32_t>(type);
}

struct SimPasswordLengths {
    SimPassword type;
    /// In characters, without the NUL.
    size_t shortest, longest;

    constexpr bool Fits(size_t length) const { return length >= shortest && length <= longest; }
};

inline constexpr SimPasswordLengths kSimPasswords[] = {
    {.type = SimPassword::Pin, .shortest = 4, .longest = 8},
    {.type = SimPassword::PukAndNewPin, .shortest = 8, .longest = 8},  // The PUK's; the new PIN is a PIN.
    {.type = SimPassword::PhoneToSim, .shortest = 4, .longest = 8},
    {.type = SimPassword::Network, .shortest = 8, .longest = 16},
    {.type = SimPassword::NetworkSubset, .shortest = 8, .longest = 16},
    {.type = SimPassword::ServiceProvider, .shortest = 8, .longest = 16},
    {.type = SimPassword::Corporate, .shortest = 8, .longest = 16},
    {.type = SimPassword::Esl, .shortest = 8, .longest = 16},
};

constexpr const SimPasswordLengths& LengthsOf(SimPassword type) {
    return *std::ranges::find(kSimPasswords, type, &SimPasswordLengths::type);
}

/// The shortest of all passwords.
inline constexpr size_t kShortestSimPassword =
    std::ranges::min(kSimPasswords, {}, &SimPasswordLengths::shortest).shortest;

}  // namespace trv
