#pragma once

// What a GPS start in LTO mode, and the position upload, need of the long-term-orbit side: the orbit file,
// the time, the ephemerides for the module, and the cell database.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace trv {

class CCmdHandler;
class CModuleState;

/// A fix as the position request answers it.
struct GpsPosition {
    double latitude = 0;
    char latitudeHemisphere = 0;
    double longitude = 0;
    char longitudeHemisphere = 0;
    int32_t altitude = 0;
    int32_t horizontalAccuracy = 0;
    int32_t verticalAccuracy = 0;
};

class CLongTermOrbits {
public:
    /// One satellite: "AT*E2GPSEPH=1,..." and the line of data that the module's prompt asks for.
    struct Ephemeris {
        std::string command;
        std::string data;
    };

    virtual ~CLongTermOrbits() = default;

    /// Downloads the orbit file to `path`; the file there stays as it was when that fails.
    virtual bool GetLtoFile(const std::string& path, const std::string& url) = 0;
    /// The GPS week modulo 1024, and the time of the week in units of 1.5 seconds.
    virtual bool GetGPSTime(int32_t& week, int32_t& timeOfWeek) = 0;
    /// Decodes the orbit file into Ephemerides().
    virtual bool ConvLtoData(const std::string& path) = 0;
    /// The position of the serving cell, as "AT*E2GPSLOC=" takes it, from the cell-ID service on `host`.
    virtual std::optional<std::string> GetLocation(const std::string& host, const CModuleState& state) = 0;
    /// Gives a fix of the serving cell to the cell database.
    virtual bool SaveLocation(const CModuleState& state, const GpsPosition& position) = 0;

    const std::vector<Ephemeris>& Ephemerides() const { return m_ephemerides; }

protected:
    std::vector<Ephemeris> m_ephemerides;
};

/// Filled in by the long-term-orbit side when the service is put together; a part that is missing makes
/// what needs it fail.
struct LongTermOrbitServices {
    std::function<std::unique_ptr<CLongTermOrbits>()> make;
    /// Ends the two refresh timers, when they run.
    std::function<void()> stopRefresh;
    /// Starts them anew after a successful LTO start.
    std::function<void(CCmdHandler& queue)> startRefresh;
};

LongTermOrbitServices& GetLongTermOrbitServices();

/// "lto.dat" in the service's folder of the common application data. The folder is made when it is missing,
/// for the system and the administrators only; nothing when it cannot be made or is not the service's own.
std::optional<std::string> LtoFilePath();

}  // namespace trv
