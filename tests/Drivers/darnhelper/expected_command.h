#pragma once

#include <string>

namespace trv::test {

/// The 58 bytes that tell the driver a host power state.
inline std::string HostPowerCommand(char state) {
    using namespace std::string_literals;
    return "\x70\x41\x5D\x2C\xE7\x9D\xD0\x41\xAA\xBD\xA2\xB2\xA2\xD9\x6A\x41\x01\0\0\x04\x01\0\0\0\x04\0\0\0"s +
           state + std::string(29, '\0');
}

}  // namespace trv::test
