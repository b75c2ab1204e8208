#pragma once

// The position that the module's GPS port reports in NMEA 0183 sentences.

#include <cstdint>
#include <string>
#include <string_view>

namespace trv {

struct NmeaFix {
    bool valid = false;           ///< The fix quality of the last accepted $GPGGA was above 0.
    double latitude = 0;          ///< Degrees, without sign.
    char latitudeHemisphere = 0;  ///< 'N' or 'S'; 0 before the first fix.
    double longitude = 0;
    char longitudeHemisphere = 0;
    int32_t altitude = 0;  ///< Metres above mean sea level.
    int32_t pdop10 = 0;    ///< Dilutions of precision, times 10.
    int32_t hdop10 = 0;

    bool operator==(const NmeaFix&) const = default;
};

/// Takes the bytes of the port as they come, and puts whole lines together across reads. A sentence whose
/// checksum does not match is passed over; one without a checksum counts.
class NmeaReader {
public:
    /// Updates `fix` from the lines that this completes. True when it took a new valid position.
    bool UpdatePositionValues(std::string_view bytes, NmeaFix& fix);

private:
    bool TakeLines(std::string_view lines, NmeaFix& fix);

    std::string m_partialLine;
};

/// The next field after the cursor, up to its comma; false when there is none that ends in this line, or
/// when it is `capacity` characters long or longer.
bool NmeaNextField(std::string_view& cursor, std::string& field, size_t capacity);
/// From ddmm.mmmm to degrees.
double NmeaToDegrees(double value);

}  // namespace trv
