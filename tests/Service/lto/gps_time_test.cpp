#include "Service/messaging/location/orbits/gps_time.h"

#include <gtest/gtest.h>

namespace trv::lto {
namespace {

TEST(GpsTime, FollowsTheDaytimeAnswerToTheModulesWeekAndTime) {
    struct Case {
        const char* answer;
        uint16_t week;
        uint32_t secondOfWeek;
    };
    for (const auto& [answer, week, secondOfWeek] : {
             // A Sunday in 2009, when GPS was 15 s ahead.
             Case{"55000 09-10-18 12:00:00 00 0 0 50.0 UTC(NIST) *", 1554, 43215},
             // The leap seconds move it into the next day, here a Monday.
             Case{"\n55000 09-10-18 23:59:50 00 0 0 50.0 UTC(NIST) *\n", 1554, 86400 + 5},
             // January and February count with the year before.
             Case{"58000 20-02-29 00:00:00 ", 2094, 6 * 86400 + 18},
             Case{"1 16-12-31 00:00:00 x", 1929, 6 * 86400 + 17},
             Case{"1 17-01-01 00:00:00 x", 1930, 18},
         }) {
        const auto time = ParseDaytime(answer);
        ASSERT_TRUE(time) << answer;
        const GpsWeekTime gps = ToGpsTime(*time);
        EXPECT_EQ(gps.week, week) << answer;
        EXPECT_EQ(gps.secondOfWeek, secondOfWeek) << answer;
    }
    const GpsWeekTime sample = ToGpsTime(*ParseDaytime("55000 09-10-18 12:00:00 "));
    EXPECT_EQ(sample.ModuleTimeOfWeek(), 28810);
    EXPECT_EQ(sample.ModuleWeek(), 530);
}

TEST(GpsTime, RefusesAnAnswerThatIsNotADateAndTime) {
    for (const char* answer :
         {"", "55000", "55000 09-13-18 12:00:00 ", "55000 09-00-18 12:00:00 ", "55000 09-10-32 12:00:00 ",
          "55000 09-10-18 24:00:00 ", "55000 09/10/18 12:00:00 ", "55000 09-10-18 12:00:00",
          "55000 09-10-18 12:00 00 "})
        EXPECT_FALSE(ParseDaytime(answer)) << answer;
}

}  // namespace
}  // namespace trv::lto
