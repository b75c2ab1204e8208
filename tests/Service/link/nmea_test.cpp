#include <gmock/gmock.h>

#include "Service/link/nmea.h"

namespace trv {
namespace {

// Noise on the port can put anything into a field; a number that no int32_t holds must not reach the fix.
TEST(Nmea, FieldsBeyondAnyNumberAreHeldOrDropped) {
    struct Case {
        std::string_view altitude;
        std::string_view dilution;
        int32_t expectedAltitude;
        int32_t expectedDilution10;
    };
    for (const auto& [altitude, dilution, expectedAltitude, expectedDilution10] :
         {Case{"1e40", "inf", INT32_MAX, 0},
          {"-1e40", "nan", INT32_MIN, 0},
          {"-12.7", "1e300", -12, INT32_MAX}}) {
        NmeaReader reader;
        NmeaFix fix;
        const std::string lines = "$GPGGA,120000,4807.038,N,01131.000,E,1,08,0.9," + std::string{altitude} +
                                  ",M,,M,,*47\r\n$GPGSA,A,3,04,05,,09,12,,,24,,,,," + std::string{dilution} +
                                  ",1.3,2.1*39\r\n";
        EXPECT_TRUE(reader.UpdatePositionValues(lines, fix)) << altitude;
        EXPECT_EQ(fix.altitude, expectedAltitude) << altitude;
        EXPECT_EQ(fix.pdop10, expectedDilution10) << dilution;
        EXPECT_EQ(fix.hdop10, 13) << dilution;
    }
}

}  // namespace
}  // namespace trv
