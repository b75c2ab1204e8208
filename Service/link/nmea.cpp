#include "Service/link/nmea.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "debuglog/log.h"
#include "platform/text.h"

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

/// A field that is a finite number and nothing else, or nothing.
std::optional<double> Number(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

/// The whole part, held to what an int32_t can hold: a noisy field must not overflow the conversion.
int32_t WholePart(double value) {
    return static_cast<int32_t>(std::clamp(std::trunc(value), double{INT32_MIN}, double{INT32_MAX}));
}

/// False when the sentence carries a checksum that does not match it: noise has changed the sentence, or run
/// two into one. A sentence without a checksum passes.
bool ChecksumHolds(std::string_view sentence) {
    const std::string_view line = sentence.substr(0, sentence.find_first_of("\r\n"));
    const size_t star = line.find('*');
    if (star == line.npos)
        return true;
    unsigned sum = 0;
    for (const char c : line.substr(1, star - 1))
        sum ^= static_cast<unsigned char>(c);
    const std::string_view digits = line.substr(star + 1, 2);
    return digits.size() == 2 && HexDigitValue(digits[0]) == static_cast<int>(sum >> 4) &&
           HexDigitValue(digits[1]) == static_cast<int>(sum & 0xF);
}

/// The first sentence of this name whose checksum holds, up to the end of the text; empty when none does.
std::string_view FirstSentence(std::string_view lines, std::string_view name) {
    for (size_t start = lines.find(name); start != lines.npos; start = lines.find(name, start + 1)) {
        if (ChecksumHolds(lines.substr(start)))
            return lines.substr(start);
    }
    return {};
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
        const auto latitude = Number(fields[2]), longitude = Number(fields[4]);
        // A 2D fix leaves the altitude empty, which counts as 0; an altitude that is there has to be a number.
        const auto altitude = fields[9].empty() ? std::optional{0.0} : Number(fields[9]);
        // A sentence that noise has got into must not become a position that lasts until the next fix.
        const bool isFix = IsDigits(fields[6]) && fields[6][0] > '0' && latitude && longitude && altitude &&
                           (fields[3] == "N" || fields[3] == "S") && (fields[5] == "E" || fields[5] == "W");
        // A fix that is not valid changes nothing: the last position stays.
        if (isFix) {
            NmeaFix next = fix;
            next.valid = true;
            next.latitude = NmeaToDegrees(*latitude);
            next.latitudeHemisphere = fields[3][0];
            next.longitude = NmeaToDegrees(*longitude);
            next.longitudeHemisphere = fields[5][0];
            next.altitude = WholePart(*altitude);
            newFix = next != fix;
            fix = next;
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
