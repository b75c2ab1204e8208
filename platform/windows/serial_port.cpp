/*
 * Lists the COM ports present and opens one for overlapped reading and writing. Read and Write
 * both go through Run, which starts the transfer, waits for its event, the cancel event or the
 * timeout, and returns once the driver is done with the buffer. Cancel may come from another
 * thread and holds for the rest of the port's life. The service's status handle is shared by the
 * ports; WatchForRemoval uses it to have the service told when a device goes away.
 */
#include "platform/serial_port.h"

#include <atomic>

#include "platform/windows/handles.h"

#include <dbt.h>

namespace trv::os {
namespace {

constexpr GUID kComPortInterface{0x86E0D1E0, 0x8089, 0x11D0, {0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73}};

// Atomic, since it may be set on one thread while a port is being opened on another. Null until a
// service has set it.
std::atomic<void*> g_serviceStatusHandle{nullptr};

/// 512 bytes for the system to fill, and a terminator that it cannot reach.
struct DeviceText {
    static constexpr DWORD kBytes = 512;
    wchar_t units[kBytes / sizeof(wchar_t) + 1]{};
    BYTE* Buffer() { return reinterpret_cast<BYTE*>(units); }
};

std::string PortName(HDEVINFO devices, SP_DEVINFO_DATA& device) {
    const HKEY opened = SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
    // Failure is INVALID_HANDLE_VALUE and not null, so it has to be caught before the owner takes
    // the handle and would try to close it.
    if (opened == INVALID_HANDLE_VALUE)
        return "";
    const RegistryKey key{opened};
    DeviceText name;
    DWORD type = 0;
    DWORD size = DeviceText::kBytes;
    const LONG error = RegQueryValueExW(key.Get(), L"PortName", nullptr, &type, name.Buffer(), &size);
    // The registry does not promise a terminator; the zeroed unit behind the buffer ends the text
    // in any case.
    return error == 0 && type == REG_SZ ? WideToUtf8(name.units) : "";
}

std::string HardwareKey(HDEVINFO devices, SP_DEVINFO_DATA& device) {
    DeviceText instance;
    // The size is in units here: 256 of the 257, which leaves the last as a terminator.
    SetupDiGetDeviceInstanceIdW(devices, &device, instance.units, std::size(instance.units) - 1, nullptr);
    return "System\\CurrentControlSet\\Enum\\" + WideToUtf8(instance.units) + "\\Device Parameters";
}

class ComPort final : public SerialPort {
public:
    ComPort(Handle port, const Options& options)
        : m_port(std::move(port)),
          m_read(Event::ManualReset, options.readEventName),
          m_written(Event::ManualReset, options.writeEventName) {}

    void SetReadInterval(uint32_t milliseconds, bool clearOtherTimeouts) override {
        COMMTIMEOUTS timeouts{};
        // Setting writes the whole structure, so the present timeouts are read first unless they
        // are to become 0, which turns them off.
        if (!clearOtherTimeouts)
            GetCommTimeouts(m_port.Get(), &timeouts);
        timeouts.ReadIntervalTimeout = milliseconds;
        SetCommTimeouts(m_port.Get(), &timeouts);
    }

    bool WatchForRemoval() override {
        void* service = g_serviceStatusHandle;
        // Outside a service nobody is there to be told, and that is no failure.
        if (!service)
            return true;
        DEV_BROADCAST_HANDLE filter{};
        filter.dbch_size = sizeof filter;
        filter.dbch_devicetype = DBT_DEVTYP_HANDLE;
        filter.dbch_handle = m_port.Get();
        m_notification.Reset(RegisterDeviceNotificationW(service, &filter, DEVICE_NOTIFY_SERVICE_HANDLE));
        return static_cast<bool>(m_notification);
    }

    Transfer Read(std::span<uint8_t> buffer) override {
        return Run(m_read, kForever, [&](OVERLAPPED* overlapped) {
            return ::ReadFile(m_port.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), nullptr,
                              overlapped);
        });
    }

    Transfer Write(ByteView data, uint32_t timeoutMs) override {
        return Run(m_written, timeoutMs, [&](OVERLAPPED* overlapped) {
            return ::WriteFile(m_port.Get(), data.data(), static_cast<DWORD>(data.size()), nullptr, overlapped);
        });
    }

    void Cancel() override { m_cancelled.Set(); }

private:
    // The transfer is always over when this returns, so the driver never keeps the record or the buffer.
    template <class Start>
    Transfer Run(Event& done, uint32_t timeoutMs, Start start) {
        // Nothing here resets this event, so after Cancel no further transfer is started.
        if (m_cancelled.Wait(0))
            return {Status::Cancelled};
        OVERLAPPED overlapped{};
        overlapped.hEvent = done.GetNative().handle.Get();
        DWORD waitResult = WAIT_OBJECT_0;
        // A transfer that ends at once skips the wait and keeps WAIT_OBJECT_0, as if its event had
        // woken the wait.
        if (!start(&overlapped)) {
            if (const int error = static_cast<int>(GetLastError()); error != ERROR_IO_PENDING)
                return {Status::Failed, 0, error};
            // 0 is the transfer's own event, 1 the cancel event, and nothing a timeout. The
            // comparison below holds for the last two, since an empty optional differs from 0.
            const std::optional<size_t> woke = WaitAny({&done, &m_cancelled}, timeoutMs);
            waitResult = woke ? WAIT_OBJECT_0 + static_cast<DWORD>(*woke) : WAIT_TIMEOUT;
            // CancelIo reaches only this thread's transfers, but unlike CancelIoEx it exists on XP.
            if (woke != 0u)
                CancelIo(m_port.Get());
        }

        DWORD count = 0;
        // Waits until the driver has let go, even after CancelIo, as the record is on this stack.
        // A transfer that finished just before being cancelled still counts as completed.
        const bool completed = GetOverlappedResult(m_port.Get(), &overlapped, &count, TRUE);
        const int error = completed ? 0 : static_cast<int>(GetLastError());
        // Cancelling wins over a transfer that completed meanwhile, and its byte count is dropped.
        if (m_cancelled.Wait(0))
            return {Status::Cancelled};
        // ERROR_TIMEOUT from the driver is a normal end with perhaps fewer bytes. A write stopped
        // by timeoutMs is Interrupted instead, with the bytes sent so far and WAIT_TIMEOUT.
        return {completed || error == ERROR_TIMEOUT ? Status::Ok : Status::Interrupted, count, error,
                waitResult};
    }

    Handle m_port;
    Event m_read;
    Event m_written;
    Event m_cancelled{Event::ManualReset};
    // Declared after the port, so that it is unregistered before the port's handle closes.
    DeviceNotification m_notification;
};

}  // namespace

void SetServiceStatusHandle(void* handle) {
    g_serviceStatusHandle = handle;
}

std::vector<SerialPortInfo> ListSerialPorts() {
    const HDEVINFO devices =
        SetupDiGetClassDevsW(&kComPortInterface, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (devices == INVALID_HANDLE_VALUE)
        return {};
    const DeviceInfoList owner{devices};

    std::vector<SerialPortInfo> ports;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(devices, i, &device); ++i) {
        const std::string name = PortName(devices, device);
        DeviceText description;
        DWORD type = 0;
        // The device class may hold other ports, such as LPT1, which are passed over, as is a
        // device whose name could not be read and is empty.
        if (EqualsNoCase(name.substr(0, 3), "COM") &&
            SetupDiGetDeviceRegistryPropertyW(devices, &device, SPDRP_DEVICEDESC, &type, description.Buffer(),
                                              DeviceText::kBytes, nullptr) &&
            type == REG_SZ)
            ports.push_back({name, FromWide(description.units), HardwareKey(devices, device)});
    }
    return ports;
}

std::unique_ptr<SerialPort> SerialPort::Open(const std::string& name, const Options& options) {
    const DWORD access = FILE_READ_DATA | (options.writable ? FILE_WRITE_DATA : 0);
    // The prefix is needed from COM10 on, as the short names end at COM9. Sharing is 0, so a port
    // that is already open cannot be opened again.
    Handle port = FileHandle(CreateFileW(ToWide("\\\\.\\" + name).c_str(), access, 0, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_OVERLAPPED, nullptr));
    return port ? std::make_unique<ComPort>(std::move(port), options) : nullptr;
}

}  // namespace trv::os
