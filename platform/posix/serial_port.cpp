#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <termios.h>

#include <cerrno>

#include "platform/posix/devices.h"
#include "platform/posix/stand_in.h"
#include "platform/text.h"

namespace trv::os {
namespace {

struct Port : SerialPortInfo {
    std::string path;
};

std::vector<Port> Ports() {
    std::vector<Port> ports;
    const toml::table devices = ReadDevices();
    if (const toml::array* list = devices["port"].as_array()) {
        for (const toml::node& node : *list) {
            const auto text = [&node](const char* key) { return node.at_path(key).value_or(std::string{}); };
            if (EqualsNoCase(text("name").substr(0, 3), "COM"))
                ports.push_back(
                    {{text("name"), FromUtf8(text("description")), "Devices\\" + text("name")}, text("path")});
        }
    }
    return ports;
}

class Terminal final : public SerialPort {
public:
    explicit Terminal(FileDescriptor port) : m_port(std::move(port)) {}

    void SetReadInterval(uint32_t, bool) override {}
    bool WatchForRemoval() override { return true; }
    void Cancel() override { eventfd_write(m_cancel.Get(), 1); }

    Transfer Read(std::span<uint8_t> buffer) override {
        while (Await(POLLIN, -1) != Ready::Cancelled) {
            const ssize_t count = read(m_port.Get(), buffer.data(), buffer.size());
            if (count > 0)
                return {Status::Ok, static_cast<size_t>(count)};
            if (count == 0 || !ShouldRetry())
                return {Status::Failed, 0, count == 0 ? EIO : errno};
        }
        return {Status::Cancelled};
    }

    Transfer Write(ByteView data, uint32_t timeoutMs) override {
        size_t written = 0;
        while (written < data.size()) {
            const ssize_t count = write(m_port.Get(), &data[written], data.size() - written);
            if (count > 0) {
                written += count;
                continue;
            }
            if (!ShouldRetry())
                return {Status::Failed, written, errno};
            const Ready ready = Await(POLLOUT, static_cast<int>(timeoutMs));
            if (ready != Ready::Port)
                return {ready == Ready::Cancelled ? Status::Cancelled : Status::Ok, written};
        }
        return {Status::Ok, written};
    }

private:
    enum class Ready { Port, Cancelled, TimedOut };

    static bool ShouldRetry() { return errno == EAGAIN || errno == EINTR; }

    Ready Await(short what, int timeoutMs) const {
        pollfd waits[] = {{m_cancel.Get(), POLLIN, 0}, {m_port.Get(), what, 0}};
        if (poll(waits, 2, timeoutMs) == 0)
            return Ready::TimedOut;
        return waits[0].revents ? Ready::Cancelled : Ready::Port;
    }

    FileDescriptor m_port;
    FileDescriptor m_cancel{eventfd(0, EFD_CLOEXEC)};
};

}  // namespace

std::vector<SerialPortInfo> ListSerialPorts() {
    const std::vector<Port> ports = Ports();
    return {ports.begin(), ports.end()};
}

std::unique_ptr<SerialPort> SerialPort::Open(const std::string& name, const Options& options) {
    for (const Port& port : Ports()) {
        if (!EqualsNoCase(port.name, name))
            continue;
        const int access = options.writable ? O_RDWR : O_RDONLY;
        FileDescriptor file{open(port.path.c_str(), access | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)};
        termios mode{};
        if (!file || flock(file.Get(), LOCK_EX | LOCK_NB) != 0 || tcgetattr(file.Get(), &mode) != 0)
            return nullptr;
        cfmakeraw(&mode);
        tcsetattr(file.Get(), TCSANOW, &mode);
        return std::make_unique<Terminal>(std::move(file));
    }
    errno = ENOENT;
    return nullptr;
}

}  // namespace trv::os
