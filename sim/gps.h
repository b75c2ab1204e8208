#pragma once

#include <memory>

#include "sim/modem.h"

namespace sim {

/// The GPS receiver, and the NMEA port that the older modem leaves for the PC to read.
class Gps : public Feature {
public:
    explicit Gps(Modem& modem);
    void OnPowerOn() override;
    void OnPowerOff() override;

    /// The receiver locks on to the satellites and has a fix, as it does by itself a little after a start.
    void FindFix();
    /// Writes to the NMEA port as it is, `chunk` bytes at a time when that is not 0.
    void SendNmea(const std::string& bytes, size_t chunk = 0);
    /// A link to the NMEA port, which stays the same over a replug.
    std::string NmeaPortPath() const { return m_modem.PcFolder() + "/dev/COM7"; }

    /// What the receiver has: "(0-4)" or a list such as "(0,1,3)".
    std::string modes = "(0-4)";
    bool ltoSupported = true;
    /// The time after a start until the first fix; 0 waits for FindFix().
    uint32_t fixDelayMs = 50;

    int mode = 0, interval = 1, status = 0, trackingStatus = 0, fallbackStatus = 0;
    bool reporting = false;
    std::string time, location;
    int ephemerides = 0;

private:
    bool IsSupported(int wanted) const;
    void Start(int newMode, int newInterval);
    void ReportStatus();

    Modem& m_modem;
    std::unique_ptr<Pty> m_nmea;
    int m_start = 0;  ///< Counts the starts, so that a late fix of an earlier one is dropped.
};

}  // namespace sim
