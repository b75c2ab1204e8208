#pragma once

#include <string>

namespace sim {

/// A raw pseudo-terminal: the modem's end of a serial port. The PC opens `link`.
class Pty {
public:
    explicit Pty(std::string link);
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    /// The PC's end then fails as an unplugged port does.
    ~Pty();

    int Descriptor() const { return m_master; }
    const std::string& Link() const { return m_link; }

    /// Neither waits. Write returns how much was taken.
    std::string Read() const;
    size_t Write(std::string_view bytes) const;

private:
    std::string m_link;
    int m_master = -1;
    /// Kept open, or the master would see a hang-up whenever the PC closes the port.
    int m_slave = -1;
};

}  // namespace sim
