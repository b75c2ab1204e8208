#include "Service/link/nmea.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "debuglog/log.h"

namespace trv {
namespace {

constexpr int kLogComponent = log::kTransport;

constexpr size_t kFieldCapacity = 20;
/// A line that grows beyond this without its end is noise: it is dropped.
constexpr size_t kMaxLine = 4096;

/// 0 for a field that is no finite number: from_chars also takes "inf" and "nan".
double Decimal(std::string_view text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return std::isfinite(value) ? value : 0;
}

/// The whole part, held to what an int32_t can hold: a noisy field must not overflow the conversion.
int32_t WholePart(double value) {
    return static_cast<int32_t>(std::clamp(std::trunc(value), double{INT32_MIN}, double{INT32_MAX}));
}

std::string_view FirstSentence(std::string_view lines, std::string_view name) {
    const size_t start = lines.find(name);
    return start == lines.npos ? std::string_view{} : lines.substr(start);
}

}  // namespace

bool NmeaNextField(std::string_view& cursor, std::string& field, size_t capacity) {
    const std::string_view line = cursor.substr(0, cursor.find_first_of("\r\n"));
    const size_t open = line.find(',');
    if (open == line.npos)
        return false;
    const size_t close = line.find(',', open + 1);
    if (close == line.npos || close - open - 1 >= capacity)
        return false;
    field = line.substr(open + 1, close - open - 1);
    cursor.remove_prefix(close);
    return true;
}

double NmeaToDegrees(double value) {
    const double degrees = std::trunc(value / 100);
    return degrees + (value - 100 * degrees) / 60;
}

bool NmeaReader::UpdatePositionValues(std::string_view bytes, NmeaFix& fix) {
    m_partialLine.append(bytes);
    const size_t end = m_partialLine.find_last_of('\n');
    if (end == m_partialLine.npos) {
        if (m_partialLine.size() > kMaxLine)
            m_partialLine.clear();
        return false;
    }
    const std::string lines = m_partialLine.substr(0, end + 1);
    m_partialLine.erase(0, end + 1);
    if (m_partialLine.size() > kMaxLine)
        m_partialLine.clear();
    return TakeLines(lines, fix);
}

bool NmeaReader::TakeLines(std::string_view lines, NmeaFix& fix) {
    constexpr char kCaller[] = "UpdatePositionValues";
    bool newFix = false;
    std::string fields[17];

    if (std::string_view cursor = FirstSentence(lines, "$GPGGA"); !cursor.empty()) {
        for (size_t i = 1; i <= 9; ++i) {
            if (!NmeaNextField(cursor, fields[i], kFieldCapacity)) {
                LOG_AS(kCaller, log::kWarning, "Failed to parse the $GPGGA message: %s",
                       cursor.substr(0, cursor.find_first_of("\r\n")));
                return false;
            }
        }
        NmeaFix next = fix;
        next.latitude = NmeaToDegrees(Decimal(fields[2]));
        next.latitudeHemisphere = fields[3].empty() ? 0 : fields[3][0];
        next.longitude = NmeaToDegrees(Decimal(fields[4]));
        next.longitudeHemisphere = fields[5].empty() ? 0 : fields[5][0];
        next.valid = !fields[6].empty() && fields[6][0] > '0';
        next.altitude = WholePart(Decimal(fields[9]));
        // A fix that is not valid changes nothing: the last position stays.
        if (next.valid && next != fix) {
            fix = next;
            newFix = true;
        }
    }

    if (std::string_view cursor = FirstSentence(lines, "$GPGSA"); !cursor.empty()) {
        for (size_t i = 1; i <= 16; ++i) {
            if (!NmeaNextField(cursor, fields[i], kFieldCapacity)) {
                LOG_AS(kCaller, log::kWarning, "Failed to parse the $GPGSA message: %s",
                       cursor.substr(0, cursor.find_first_of("\r\n")));
                return newFix;
            }
        }
        fix.pdop10 = WholePart(Decimal(fields[15]) * 10);
        fix.hdop10 = WholePart(Decimal(fields[16]) * 10);
    }
    return newFix;
}

}  // namespace trv
