#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/bytes.h"

namespace trv::os {

struct SerialPortInfo {
    std::string name;  ///< Such as "COM5".
    std::u16string description;
    /// The path of the device's hardware key. On the stand-in PC it is "Devices\" and the port's name.
    std::string registryKey;
};

/// The COM ports that are present, in the system's order.
std::vector<SerialPortInfo> ListSerialPorts();

/// An exclusively opened COM port. One thread may read while another writes; any thread may cancel.
class SerialPort {
public:
    enum class Status {
        Ok,           ///< `count` bytes were moved; a write that timed out moved fewer than it was given.
        Interrupted,  ///< The transfer began and then failed.
        Failed,       ///< The transfer could not begin: the device is gone.
        Cancelled,
    };
    struct Transfer {
        Status status;
        size_t count = 0;
        int error = 0;
        /// What the wait for a transfer that did not end at once gave, in the system's numbers: on Windows
        /// WAIT_OBJECT_0 for its end and WAIT_TIMEOUT for a time-out.
        uint32_t waitResult = 0;
    };
    struct Options {
        bool writable = true;
        /// Names of the events behind the transfers, on Windows.
        const char* readEventName = nullptr;
        const char* writeEventName = nullptr;
    };

    /// Null on failure.
    static std::unique_ptr<SerialPort> Open(const std::string& name, const Options& options);
    virtual ~SerialPort() = default;

    /// Windows ends a read after a pause this long; Linux delivers bytes as they come.
    virtual void SetReadInterval(uint32_t milliseconds, bool clearOtherTimeouts = false) = 0;
    /// Has a running service told before this device is removed. True also when there is no service to tell.
    virtual bool WatchForRemoval() = 0;

    /// Waits for bytes.
    virtual Transfer Read(std::span<uint8_t> buffer) = 0;
    virtual Transfer Write(ByteView data, uint32_t timeoutMs) = 0;
    /// Ends the transfers under way and all later ones.
    virtual void Cancel() = 0;
};

}  // namespace trv::os
