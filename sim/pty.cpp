#include "sim/pty.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace sim {

Pty::Pty(std::string link)
    : m_link(std::move(link)), m_master(posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
    char path[64];
    if (m_master < 0 || unlockpt(m_master) != 0 || ptsname_r(m_master, path, sizeof path) != 0)
        throw std::runtime_error{"cannot open a pseudo-terminal"};
    m_slave = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios mode{};
    tcgetattr(m_slave, &mode);
    cfmakeraw(&mode);
    tcsetattr(m_slave, TCSANOW, &mode);

    mkdir(m_link.substr(0, m_link.rfind('/')).c_str(), 0755);
    unlink(m_link.c_str());
    if (symlink(path, m_link.c_str()) != 0)
        throw std::runtime_error{"cannot create " + m_link};
}

Pty::~Pty() {
    unlink(m_link.c_str());
    close(m_slave);
    close(m_master);
}

std::string Pty::Read() const {
    char buffer[4096];
    const ssize_t count = read(m_master, buffer, sizeof buffer);
    return {buffer, count > 0 ? static_cast<size_t>(count) : 0};
}

size_t Pty::Write(std::string_view bytes) const {
    const ssize_t count = write(m_master, bytes.data(), bytes.size());
    return count > 0 ? count : 0;
}

}  // namespace sim
