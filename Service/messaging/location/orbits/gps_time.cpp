#include "Service/messaging/location/orbits/gps_time.h"

#include <array>

namespace trv::lto {
namespace {

/// Days before each month, counted from March.
constexpr std::array<int, 12> kMonthOffsets{-1, 30, 60, 91, 121, 152, 183, 213, 244, 274, 305, 336};
/// The days of 1600 to the GPS epoch, so that 6 January 1980 is day 0.
constexpr int kEpochDay = 138737;

struct LeapSecond {
    int year, month;  ///< From the first of this month on
    int total;
};
constexpr LeapSecond kLeapSeconds[] = {
    {1981, 7, 1},  {1982, 7, 2},  {1983, 7, 3},  {1985, 7, 4},  {1988, 1, 5},  {1990, 1, 6},
    {1991, 1, 7},  {1992, 7, 8},  {1993, 7, 9},  {1994, 7, 10}, {1996, 1, 11}, {1997, 7, 12},
    {1999, 1, 13}, {2006, 1, 14}, {2009, 1, 15}, {2012, 7, 16}, {2015, 7, 17}, {2017, 1, 18},
};

class Scanner {
public:
    explicit Scanner(std::string_view text) : m_text(text) {}

    bool Number(int& value) {
        value = 0;
        size_t digits = 0;
        for (; m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9' && digits < 4; ++digits)
            value = value * 10 + (m_text[m_at++] - '0');
        return digits > 0;
    }
    bool Char(char wanted) {
        if (m_at >= m_text.size() || m_text[m_at] != wanted)
            return false;
        ++m_at;
        return true;
    }

private:
    std::string_view m_text;
    size_t m_at = 0;
};

}  // namespace

std::optional<UtcTime> ParseDaytime(std::string_view answer) {
    const size_t blank = answer.find(' ');
    if (blank == answer.npos)
        return std::nullopt;
    Scanner in{answer.substr(blank + 1)};
    UtcTime time{};
    if (!in.Number(time.year) || !in.Char('-') || !in.Number(time.month) || !in.Char('-') ||
        !in.Number(time.day) || !in.Char(' ') || !in.Number(time.hour) || !in.Char(':') ||
        !in.Number(time.minute) || !in.Char(':') || !in.Number(time.second) || !in.Char(' '))
        return std::nullopt;
    time.year += 2000;
    // A month out of its range would index past the table of months.
    if (time.month < 1 || time.month > 12 || time.day < 1 || time.day > 31 || time.hour > 23 ||
        time.minute > 59 || time.second > 60)
        return std::nullopt;
    return time;
}

int LeapSeconds(const UtcTime& time) {
    int total = 0;
    for (const LeapSecond& leap : kLeapSeconds) {
        if (time.year > leap.year || (time.year == leap.year && time.month >= leap.month))
            total = leap.total;
    }
    return total;
}

GpsWeekTime ToGpsTime(const UtcTime& time) {
    const int years = time.year - 1600 - (time.month <= 2 ? 1 : 0);
    int day = time.day + kMonthOffsets[(time.month + 9) % 12] + 365 * years + years / 4 + years / 400 -
              years / 100 - kEpochDay;
    int seconds = 3600 * time.hour + 60 * time.minute + time.second + LeapSeconds(time);
    if (seconds >= 86400) {
        ++day;
        seconds -= 86400;
    }
    return {static_cast<uint16_t>(day / 7), static_cast<uint32_t>(seconds + 86400 * (day % 7))};
}

}  // namespace trv::lto
