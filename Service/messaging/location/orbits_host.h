#pragma once

// The service's side of the long-term-orbit data: the download, the time from the daytime servers, the
// conversion into ephemeris commands, and the timers that keep them fresh.

#include <optional>
#include <string>

#include "Service/messaging/location/long_term_orbits.h"
#include "Service/messaging/location/orbits/gps_time.h"
#include "Service/messaging/location/orbits/lto_file.h"

namespace trv {

class CCore;

class LongTermOrbits final : public CLongTermOrbits, private lto::Host {
public:
    bool GetLtoFile(const std::string& path, const std::string& url) override;
    bool GetGPSTime(int32_t& week, int32_t& timeOfWeek) override;
    bool ConvLtoData(const std::string& path) override;
    std::optional<std::string> GetLocation(const std::string& host, const CModuleState& state) override;
    bool SaveLocation(const CModuleState& state, const GpsPosition& position) override;

    /// One daytime answer, or nothing.
    static std::optional<std::string> GetNISTTime(const std::string& url);

private:
    int glSetEphemeris(const lto::Ephemeris* record, bool last) override;
    int glGetTimeGlFmt(lto::GpsTime* time) override;
    int glSetLtoId(uint32_t id) override;
    int glSysLog(const char* tag, std::string_view text) override;
};

/// The module's line of data for one ephemeris: 166 hexadecimal characters, Ctrl-Z and a carriage return.
std::string EphemerisDataLine(const lto::Ephemeris& record);

/// Makes LongTermOrbits the long-term-orbit side of the GPS commands, with its refresh timers.

}  // namespace trv
