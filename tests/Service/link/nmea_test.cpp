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
        // Without their checksums, which would not match.
        const std::string lines = "$GPGGA,120000,4807.038,N,01131.000,E,1,08,0.9," + std::string{altitude} +
                                  ",M,,M,,\r\n$GPGSA,A,3,04,05,,09,12,,,24,,,,," + std::string{dilution} +
                                  ",1.3,2.1\r\n";
        EXPECT_TRUE(reader.UpdatePositionValues(lines, fix)) << altitude;
        EXPECT_EQ(fix.altitude, expectedAltitude) << altitude;
        EXPECT_EQ(fix.pdop10, expectedDilution10) << dilution;
        EXPECT_EQ(fix.hdop10, 13) << dilution;
    }
}

constexpr std::string_view kGood = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";

// What a noisy port makes of a sentence must not become a fix that lasts until the next one.
TEST(Nmea, ASentenceThatNoiseGotIntoIsNoFix) {
    for (const std::string_view lines : {
             // A checksum that does not match, in the last digit or after a change in the middle.
             "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*48\r\n",
             "$GPGGA,123519,1,1,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n",
             "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*\r\n",
             // Without a checksum: hemispheres that are none, numbers that are none.
             "$GPGGA,123519,1,1,01131.000,E,1,08,0.9,545.4,M,46.9,M,,\r\n",
             "$GPGGA,12$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,\r\n",
             "$GPGGA,123519,4807.038,S,01131.000,N,1,08,0.9,545.4,M,46.9,M,,\r\n",
             "$GPGGA,123519,4807.038,NE,01131.000,E,1,08,0.9,545.4,M,46.9,M,,\r\n",
             "$GPGGA,123519,48O7.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,\r\n",
             "$GPGGA,123519,4807.038,N,,E,1,08,0.9,545.4,M,46.9,M,,\r\n",
             "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,nan,M,46.9,M,,\r\n",
             "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4m,M,46.9,M,,\r\n",
             "$GPGGA,123519,4807.038,N,01131.000,E,1x,08,0.9,545.4,M,46.9,M,,\r\n",
         }) {
        NmeaReader reader;
        NmeaFix fix;
        ASSERT_TRUE(reader.UpdatePositionValues(kGood, fix));
        const NmeaFix before = fix;
        EXPECT_FALSE(reader.UpdatePositionValues(lines, fix)) << lines;
        EXPECT_EQ(fix, before) << lines;

        NmeaReader fresh;
        NmeaFix none;
        EXPECT_FALSE(fresh.UpdatePositionValues(lines, none)) << lines;
        EXPECT_FALSE(none.valid) << lines;
    }
}

// A receiver that sees too few satellites for a height leaves the altitude field empty: the position holds.
TEST(Nmea, AFixWithoutAnAltitudeIsAFixAtAltitudeZero) {
    struct Case {
        std::string_view sentence;
        double latitude;
        double longitude;
    };
    for (const auto& [sentence, latitude, longitude] :
         {Case{"$GPGGA,112257.00,3844.24011,N,00908.43828,W,1,03,10.5,,,,,,*72\r\n", 38 + 44.24011 / 60,
               9 + 8.43828 / 60},
          {"$GPGGA,130711,5012.790800,N,00806.879600,W,2,,,,,,,*6A\r\n", 50 + 12.7908 / 60, 8 + 6.8796 / 60}}) {
        NmeaReader reader;
        NmeaFix fix;
        ASSERT_TRUE(reader.UpdatePositionValues(kGood, fix));
        EXPECT_TRUE(reader.UpdatePositionValues(sentence, fix)) << sentence;
        EXPECT_TRUE(fix.valid) << sentence;
        EXPECT_NEAR(fix.latitude, latitude, 1e-9) << sentence;
        EXPECT_EQ(fix.latitudeHemisphere, 'N') << sentence;
        EXPECT_NEAR(fix.longitude, longitude, 1e-9) << sentence;
        EXPECT_EQ(fix.longitudeHemisphere, 'W') << sentence;
        EXPECT_EQ(fix.altitude, 0) << sentence;
    }
}

TEST(Nmea, TheFirstSentenceWhoseChecksumHoldsCounts) {
    NmeaReader reader;
    NmeaFix fix;
    // A line that lost its end runs into the next sentence, whose checksum then holds only for itself.
    EXPECT_TRUE(reader.UpdatePositionValues(
        "$GPGGA,12$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n", fix));
    EXPECT_NEAR(fix.latitude, 48.1173, 1e-9);
    EXPECT_EQ(fix.latitudeHemisphere, 'N');
    EXPECT_NEAR(fix.longitude, 11.516666666, 1e-8);
    EXPECT_EQ(fix.altitude, 545);

    // Lower-case digits are a checksum too; a sentence without one counts.
    NmeaReader other;
    NmeaFix south;
    EXPECT_TRUE(other.UpdatePositionValues(
        "$GPGGA,123519,5918.000,S,01806.000,W,1,08,0.9,12.9,M,46.9,M,,*7a\r\n", south));
    EXPECT_EQ(south.latitudeHemisphere, 'S');
    EXPECT_TRUE(
        other.UpdatePositionValues("$GPGGA,123520,5918.000,S,01806.000,W,1,08,0.9,13.9,M,46.9,M,,\r\n", south));
    EXPECT_EQ(south.altitude, 13);
}

}  // namespace
}  // namespace trv
