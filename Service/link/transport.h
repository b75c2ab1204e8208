#pragma once

// The module's device-management port. There is one in a process, and any thread may use it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Service/link/nmea.h"
#include "platform/bytes.h"

namespace trv {

enum TransportEvent {
    TP_DATA_AVAILABLE = 0,  ///< From the read thread, which reads no more until all of it has been taken.
    TP_DEVICE_LOST = 1,     ///< From the read thread, which then ends. The port still has to be closed.
    TP_DEVICE_FOUND = 2,    ///< From inside TP_OpenDevice.
    TP_GPS_FIX = 3,
};

enum TransportResult {
    TP_OK = 0,
    TP_DEVICE_NOT_OPEN = 1,
    TP_ALREADY_OPEN = 2,
    TP_NO_DEVICE = 3,
    TP_OPEN_FAILED = 4,
    TP_INVALID_PARAMETER = 5,
    TP_SYSTEM_ERROR = 6,
    TP_MORE_DATA = 7,
};

/// Device descriptions with "*" wildcards. Operations take a null list to mean that the setting is missing.
using PatternList = std::vector<std::u16string>;

/// Must not open or close the port.
using TransportCallback = std::function<void(TransportEvent event, int parameter)>;

TransportResult TP_OpenDevice(const PatternList* deviceList, const PatternList* ndisList,
                              TransportCallback callback);
TransportResult TP_CloseDevice();

/// TP_MORE_DATA when the buffer was too small for all that has arrived.
TransportResult TP_ReadData(std::span<uint8_t> buffer, size_t& read);
TransportResult TP_WriteData(ByteView data);

/// Tells the open port's callback; does nothing while the port is closed. `announce`, when given, runs just
/// before the callback and only when there is one to tell.
void TP_Notify(TransportEvent event, int parameter = 0, void (*announce)() = nullptr);

// Finding ports.

/// "*" takes the shortest run up to the first occurrence of the character after it, and never backtracks.
bool TP_MatchPattern(std::u16string_view pattern, std::u16string_view text);

/// The name of the first present port whose description matches.
std::optional<std::string> EnumerateSerialPorts(const PatternList& patterns);
TransportResult TP_GetDevicePortNumber(const PatternList* patterns, int32_t& number);

/// The registry key of the hardware of the first present port whose description matches.
std::optional<std::string> TP_GetDeviceRegKey(const PatternList* patterns);

/// Whether a port found since the last close belongs to a module that runs in back-compatible mode. What such a
/// module does differently is PresentModule()'s.
bool TP_IsBrisel();

// The GPS port, which only the older module leaves for the service to read. Its fixes reach the callback of
// the management port as TP_GPS_FIX.

TransportResult TP_StartReadGpsPort(int32_t portNumber);
TransportResult TP_StopReadGpsPort();
bool TP_IsGpsPortOpen();
NmeaFix TP_GetGpsPosition();

}  // namespace trv
