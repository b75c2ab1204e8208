#include "Service/link/transport.h"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "Service/link/adapter.h"
#include "Service/link/module_variant.h"
#include "debuglog/log.h"
#include "platform/event.h"
#include "platform/process.h"
#include "platform/serial_port.h"

namespace trv {
namespace {

constexpr int kLogComponent = log::kTransport;

constexpr uint32_t kReadIntervalMs = 80;
constexpr size_t kWriteChunk = 256;
constexpr uint32_t kWriteTimeoutMs = 10000;
constexpr int kWriteAttempts = 2;

using Status = os::SerialPort::Status;
/// What GetOverlappedResult gives for a transfer that began and then failed.
constexpr int kInterruptedResult = 0;
/// After this many reads in a row that began and then failed with nothing read, the port counts as gone: one
/// that went away without the system telling fails each read as soon as it is under way. A read that timed out
/// is done.
constexpr int kFailedReadsOfAGonePort = 3;

/// One opening of the port. Whoever is reading or writing shares it, so that a close never pulls it away.
struct Link {
    std::unique_ptr<os::SerialPort> port;
    TransportCallback callback;
    std::thread reader;
    os::Event stop{os::Event::ManualReset};
    os::Event readDone{os::Event::ManualReset, "TRV.ReadDoneEvent"};

    Bytes buffer = Bytes(65536);
    std::mutex unreadMutex;
    ByteView unread;
};

std::mutex g_openAndClose;
std::mutex g_linkMutex;
std::shared_ptr<Link> g_link;

std::shared_ptr<Link> OpenLink() {
    const std::lock_guard lock{g_linkMutex};
    return g_link;
}

std::shared_ptr<Link> ExchangeLink(std::shared_ptr<Link> link) {
    const std::lock_guard lock{g_linkMutex};
    return std::exchange(g_link, std::move(link));
}

void TP_DeviceReadProc(Link& link) {
    LOG_INFO("Device read thread starting");
    int failedInARow = 0;
    for (;;) {
        const auto [status, count, error, waitResult] = link.port->Read(link.buffer);
        if (status == Status::Cancelled)
            break;
        if (status == Status::Interrupted)
            LOG_TRACE("GetOverlappedResult returned %d, %d: read %d", error, waitResult, count);
        failedInARow = status == Status::Interrupted && count == 0 ? failedInARow + 1 : 0;
        if (status == Status::Failed || failedInARow == kFailedReadsOfAGonePort) {
            LOG_INFO("Event: TP_DEVICE_LOST is sent");
            link.callback(TP_DEVICE_LOST, 0);
            break;
        }
        if (count == 0)
            continue;

        link.readDone.Reset();
        {
            const std::lock_guard lock{link.unreadMutex};
            link.unread = ByteView{link.buffer}.first(count);
        }
        LOG_TRACE("Event: TP_DATA_AVAILABLE (%d bytes) is sent", count);
        link.callback(TP_DATA_AVAILABLE, static_cast<int>(count));
        if (os::WaitAny({&link.stop, &link.readDone}) == 0u)
            break;
    }
    LOG_INFO("Device read thread ending");
}

void StopLink(Link& link) {
    link.stop.Set();
    link.port->Cancel();
    link.reader.join();
}

TransportResult StartLink(const std::string& portName, TransportCallback callback) {
    constexpr char kCaller[] = "TP_OpenDevice";
    const auto link = std::make_shared<Link>();
    link->callback = std::move(callback);
    link->port = os::SerialPort::Open(
        portName, {.readEventName = "TRV.OverlappedReadEvent", .writeEventName = "TRV.OverlappedWriteEvent"});
    if (!link->port) {
        LOG_AS(kCaller, log::kError, "Could not open device (%d)", os::LastError());
        return TP_OPEN_FAILED;
    }
    if (!link->port->WatchForRemoval())
        LOG_AS(kCaller, log::kError, "Failed to RegisterDeviceNotification, error=%d", os::LastError());
    link->callback(TP_DEVICE_FOUND, 0);
    link->port->SetReadInterval(kReadIntervalMs);

    try {
        link->reader = std::thread{TP_DeviceReadProc, std::ref(*link)};
    } catch (const std::system_error& error) {
        LOG_AS(kCaller, log::kError, "Failed to create thread, lasterror = %d", error.code().value());
        return TP_SYSTEM_ERROR;
    }
    ExchangeLink(link);
    return TP_OK;
}

// The content is not traced: it may hold a PIN.
TransportResult TP_WriteSplitData(ByteView chunk) {
    const auto link = OpenLink();
    if (!link) {
        LOG_WARNING("Failed write: TP_DEVICE_NOT_OPEN");
        return TP_DEVICE_NOT_OPEN;
    }

    ByteView rest = chunk;
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
        const auto [status, written, error, waitResult] = link->port->Write(rest, kWriteTimeoutMs);
        if (status == Status::Failed || status == Status::Cancelled) {
            LOG_WARNING("Failed write: SYSTEM_ERROR");
            return TP_SYSTEM_ERROR;
        }
        if (status == Status::Interrupted)
            LOG_WARNING("WriteFile Pending. %d %d (%d)", waitResult, kInterruptedResult, error);
        if (written == rest.size()) {
            LOG_TRACE("Wrote %d bytes to driver successfully", written);
            return TP_OK;
        }
        LOG_WARNING("Failed to write entire string to driver (attempt %d, wrote %d of %d)", attempt, written,
                    rest.size());
        rest = rest.subspan(written);
        os::Sleep(100);
    }
    LOG_ERROR("Failed to write entire string to driver (wrote %d of %d)", chunk.size() - rest.size(),
              chunk.size());
    return TP_SYSTEM_ERROR;
}

}  // namespace

TransportResult TP_OpenDevice(const PatternList* deviceList, const PatternList* ndisList,
                              TransportCallback callback) {
    LOG_INFO("Scan for Device");
    std::unique_lock lock{g_openAndClose};
    if (OpenLink()) {
        LOG_WARNING("Device already open");
        return TP_ALREADY_OPEN;
    }
    if (!deviceList || !ndisList) {
        LOG_ERROR("No Device List specified");
        return TP_INVALID_PARAMETER;
    }
    if (!callback) {
        LOG_CRITICAL("No Callback parameters specified");
        return TP_INVALID_PARAMETER;
    }
    const std::optional<std::string> portName = EnumerateSerialPorts(*deviceList);
    if (!portName) {
        LOG_TRACE("No Device matching search pattern was found");
        return TP_NO_DEVICE;
    }

    TransportResult result = StartLink(*portName, std::move(callback));
    if (result == TP_OK && !TP_StartStatistics(*ndisList)) {
        StopLink(*ExchangeLink(nullptr));
        TP_StopStatistics();
        result = TP_SYSTEM_ERROR;
    }
    LOG_INFO("OpenDevice done, error code = %d", result);
    lock.unlock();

    if (result == TP_OK) {
        // Empty lines end whatever half a command the module may still hold.
        os::Sleep(160);
        TP_WriteData(AsBytes("\r\n\r\n"));
        os::Sleep(40);
    }
    return result;
}

TransportResult TP_CloseDevice() {
    LOG_INFO("Closing Device");
    const std::lock_guard lock{g_openAndClose};
    const auto link = ExchangeLink(nullptr);
    if (!link) {
        LOG_WARNING("Failed Close: TP_DEVICE_NOT_OPEN");
        return TP_DEVICE_NOT_OPEN;
    }
    StopLink(*link);
    TP_StopStatistics();
    ForgetPresentModule();
    LOG_INFO("Device closed OK");
    return TP_OK;
}

TransportResult TP_ReadData(std::span<uint8_t> buffer, size_t& read) {
    read = 0;
    const auto link = OpenLink();
    if (!link) {
        LOG_ERROR("Read Failed: DEVICE_NOT_OPEN");
        return TP_DEVICE_NOT_OPEN;
    }
    const std::lock_guard lock{link->unreadMutex};
    if (link->unread.empty()) {
        LOG_TRACE("Read: No data available");
        return TP_OK;
    }

    read = std::min(buffer.size(), link->unread.size());
    std::copy_n(link->unread.begin(), read, buffer.begin());
    link->unread = link->unread.subspan(read);
    if (!link->unread.empty()) {
        LOG_INFO("Successful read. More data available in buffer (%d bytes)", link->unread.size());
        return TP_MORE_DATA;
    }
    link->readDone.Set();
    LOG_TRACE("Data read successfully (%d bytes)", read);
    return TP_OK;
}

TransportResult TP_WriteData(ByteView data) {
    for (size_t at = 0; at < data.size(); at += kWriteChunk) {
        const ByteView chunk = data.subspan(at, std::min(kWriteChunk, data.size() - at));
        if (const TransportResult result = TP_WriteSplitData(chunk); result != TP_OK)
            return result;
    }
    return TP_OK;
}

void TP_Notify(TransportEvent event, int parameter, void (*announce)()) {
    if (const auto link = OpenLink()) {
        if (announce)
            announce();
        link->callback(event, parameter);
    }
}

}  // namespace trv
