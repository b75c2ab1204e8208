#include "Drivers/darnhelper/vendor_command.h"

#include <bit>
#include <cstring>

namespace trv {
namespace {

struct VENDOR_COMMAND {
    /// {2C5D4170-9DE7-41D0-AABD-A2B2A2D96A41} as Windows holds it in memory.
    uint8_t deviceService[16] = {0x70, 0x41, 0x5D, 0x2C, 0xE7, 0x9D, 0xD0, 0x41,
                                 0xAA, 0xBD, 0xA2, 0xB2, 0xA2, 0xD9, 0x6A, 0x41};
    uint32_t commandId = 0x04000001;
    uint32_t commandType = 1;
    uint32_t payloadSize = sizeof payload;
    HostPowerState payload;
};
static_assert(sizeof(VENDOR_COMMAND) == 32 && std::endian::native == std::endian::little);

constexpr size_t kPaddedSize = 58;

}  // namespace

Bytes HostPowerCommand(HostPowerState state) {
    const VENDOR_COMMAND command{.payload = state};
    Bytes bytes(kPaddedSize);
    std::memcpy(bytes.data(), &command, sizeof command);
    return bytes;
}

}  // namespace trv
