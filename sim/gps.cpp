#include "sim/gps.h"

#include <algorithm>

namespace sim {
namespace {

constexpr const char* kNmeaFix =
    "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
    "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39\r\n";

}  // namespace

Gps::Gps(Modem& modem) : m_modem(modem) {
    modem.On("*E2GPSCTL", [this](const Command& command) {
        if (command.form == Command::Test)
            return Answer("*E2GPSCTL: " + modes + ",(1-60),(0-1)");
        if (command.form == Command::Read)
            return Answer(Print("*E2GPSCTL: %d,%d,0", mode, interval));
        const int wanted = command.Number(0);
        const int seconds = command.arguments.size() > 1 ? command.Number(1) : 1;
        if (wanted != 0 && !IsSupported(wanted))
            return CmeError(4);
        if (seconds < 1 || seconds > 60)
            return CmeError(4);
        Start(wanted, seconds);
        return Ok();
    });
    modem.On("*E2GPSSTAT", [this](const Command& command) {
        if (command.form == Command::Read) {
            return Answer(m_modem.IsOlder() ? Print("*E2GPSSTAT: %d,%d,%d", reporting, status, trackingStatus)
                                            : Print("*E2GPSSTAT: %d,%d,%d,%d,%d", reporting, status,
                                                    trackingStatus, mode, fallbackStatus));
        }
        if (command.form != Command::Set || command.Number(0) < 0 || command.Number(0) > 1)
            return Error();
        reporting = command.Number(0) == 1;
        return Ok();
    });
    modem.On("*E2GPSPOS", [this](const Command& command) {
        if (command.form != Command::Read || m_modem.IsOlder())
            return Error();
        if (status != 2)
            return Answer("*E2GPSPOS: 0");
        return Answer(R"(*E2GPSPOS: 1,"11.516666","E","48.1173","N","545","10","15")");
    });
    modem.On("*E2GPSEPH", [this](const Command& command) {
        if (command.form == Command::Test)
            return ltoSupported ? Answer("*E2GPSEPH: (1),(1,2)") : Answer("*E2GPSEPH: (1),(1)");
        if (!ltoSupported || command.Number(2) != 166)
            return CmeError(4);
        return m_modem.Prompt([this](const std::string& data) {
            if (data.size() != 166 || data.find_first_not_of("0123456789abcdef") != data.npos)
                return CmeError(4);
            ++ephemerides;
            return Ok();
        });
    });
    modem.On("*E2GPSTIME", [this](const Command& command) {
        if (!ltoSupported || command.form != Command::Set || command.arguments.size() != 2)
            return Error();
        time = command.Text(0) + "," + command.Text(1);
        return Ok();
    });
    modem.On("*E2GPSLOC", [this](const Command& command) {
        if (!ltoSupported || command.form != Command::Set)
            return Error();
        location.clear();
        for (const std::string& argument : command.arguments)
            location += (location.empty() ? "" : ",") + argument;
        return Ok();
    });
}

void Gps::OnPowerOn() {
    mode = status = trackingStatus = fallbackStatus = 0;
    interval = 1;
    reporting = false;
    time.clear();
    location.clear();
    ephemerides = 0;
    ++m_start;
    m_nmea = std::make_unique<Pty>(NmeaPortPath());
    m_modem.SetDevice("gps port",
                      Print("[[port]]\nname = \"COM7\"\ndescription = \"Mobile Broadband GPS Port\"\n"
                            "path = \"%s\"\n",
                            NmeaPortPath().c_str()));
}

void Gps::OnPowerOff() {
    m_nmea.reset();
}

bool Gps::IsSupported(int wanted) const {
    if (wanted == 2 && !ltoSupported)
        return false;
    const std::string_view list{modes};
    if (list.find('-') != list.npos)
        return wanted >= list[1] - '0' && wanted <= list[list.find('-') + 1] - '0';
    return list.find(static_cast<char>('0' + wanted)) != list.npos;
}

void Gps::Start(int newMode, int newInterval) {
    mode = newMode;
    interval = newInterval;
    trackingStatus = 0;
    fallbackStatus = 0;
    status = mode == 0 ? 0 : 1;
    const int start = ++m_start;
    ReportStatus();
    if (mode != 0 && fixDelayMs != 0) {
        m_modem.After(fixDelayMs, [this, start] {
            if (start == m_start)
                FindFix();
        });
    }
}

void Gps::FindFix() {
    const auto lock = m_modem.Get<Gps>();
    if (mode == 0)
        return;
    status = 2;
    trackingStatus = 1;
    ReportStatus();
    if (m_modem.IsOlder())
        SendNmea(kNmeaFix);
}

void Gps::SendNmea(const std::string& bytes, size_t chunk) {
    const auto lock = m_modem.Get<Gps>();
    if (!m_nmea)
        return;
    const size_t step = chunk == 0 ? bytes.size() : chunk;
    for (size_t at = 0; at < bytes.size(); at += step)
        m_nmea->Write(std::string_view{bytes}.substr(at, step));
}

void Gps::ReportStatus() {
    if (!reporting)
        return;
    m_modem.Report(m_modem.IsOlder()
                       ? Print("*E2GPSSTAT: 1,%d,%d", status, trackingStatus)
                       : Print("*E2GPSSTAT: 1,%d,%d,%d,%d", status, trackingStatus, mode, fallbackStatus));
}

}  // namespace sim
