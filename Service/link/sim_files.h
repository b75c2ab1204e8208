#pragma once

// The contents of the SIM's files (3GPP TS 31.102), from the hexadecimal text that READ BINARY gives.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace trv {

/// The digits of EF ICCID in reading order. Nothing for half a byte.
std::optional<std::string> DecodeIccid(std::string_view hex);

struct ServiceProviderName {
    uint8_t displayCondition = 0;
    std::optional<std::string> name;  ///< Absent when the SIM has it in UCS-2.
    std::u16string nameW;
};
/// Nothing when EF SPN holds no name.
std::optional<ServiceProviderName> DecodeSpn(std::string_view hex);

/// The networks of EF SPDI, each as MCC and MNC digits. Nothing when the file holds no list.
std::optional<std::vector<std::string>> DecodeSpdi(std::string_view hex);

}  // namespace trv
