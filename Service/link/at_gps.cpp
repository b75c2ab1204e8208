#include "Service/link/at_gps.h"

#include <charconv>

#include "Service/link/at_text.h"
#include "debuglog/log.h"
#include "platform/format.h"

namespace trv {
namespace {

constexpr size_t kPositionFieldCapacity = 20;
constexpr size_t kFqdnCapacity = 100;
constexpr size_t kNapIdCapacity = 10;

template <class T>
bool Store(std::optional<T> field, T& destination) {
    if (field)
        destination = std::move(*field);
    return field.has_value();
}

std::optional<double> ParseDecimal(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end == text.data())
        return std::nullopt;
    return value;
}

std::optional<int32_t> ParseWhole(std::string_view text) {
    std::string_view cursor = text;
    return AtParseInt(cursor);
}

}  // namespace

AtParseResult CAtCmdGPSControl::Parse(std::string_view line, ModuleModel&) {
    if (!AtMatchPrefix(line, m_prefix))
        LOG_ERROR("Parse of E2GPSCTL failed");
    else if (!Store(AtParseInt(line), m_control1))
        LOG_ERROR("Parse of E2GPSCTL param1 string failed");
    else if (!Store(AtParseInt(line), m_control2))
        LOG_ERROR("Parse of E2GPSCTL param2 string failed");
    else if (!Store(AtParseInt(line), m_control3))
        LOG_ERROR("Parse of E2GPSCTL param3 string failed");
    else
        return AT_PARSE_MORE;
    return MarkMalformed();
}

AtParseResult CAtCmdGPSStatus::Parse(std::string_view line, ModuleModel&) {
    if (!AtMatchPrefix(line, m_prefix)) {
        LOG_ERROR("Parse of E2GPSSTAT failed");
        return MarkMalformed();
    }
    int32_t* const numbers[] = {&m_status1, &m_status2, &m_status3, &m_status4, &m_status5};
    const size_t read = m_olderMode ? 3 : 5;
    for (size_t i = 0; i < read; ++i) {
        if (!Store(AtParseInt(line), *numbers[i])) {
            LOG_ERROR("Parse of E2GPSSTAT param%d string failed", i + 1);
            return MarkMalformed();
        }
    }
    if (m_olderMode) {
        m_status4 = *m_olderMode;
        m_status5 = 0;
    }
    return AT_PARSE_MORE;
}

AtParseResult CAtCmdGPSPosition::Parse(std::string_view line, ModuleModel&) {
    if (!AtMatchPrefix(line, m_prefix))
        LOG_ERROR("Parse of E2GPSPOS failed");
    else if (!Store(AtParseInt(line), m_valid))
        LOG_ERROR("Parse of E2GPSPOS Valid param failed");
    else if (const char* failure = m_valid == 0 ? nullptr : ParsePosition(line))
        LOG_ERROR("%s", failure);
    else
        return AT_PARSE_MORE;
    return MarkMalformed();
}

const char* CAtCmdGPSPosition::ParsePosition(std::string_view fields) {
    std::string text[7];
    for (size_t i = 0; i < std::size(text); ++i) {
        if (!Store(AtParseQuotedString(fields, kPositionFieldCapacity), text[i])) {
            static constexpr const char* kFailures[] = {
                "Parse error on *E2GPSPOS, Longitude",
                "Parse error on *E2GPSPOS, LongitudeHemi",
                "Parse error on *E2GPSPOS, Latitude ",
                "Parse error on *E2GPSPOS, LatitudeHemi",
                "Parse of E2GPSPOS Altitude param failed",
                "Parse of E2GPSPOS HorizontalUncert param failed",
                "Parse of E2GPSPOS VerticalUncert param failed",
            };
            return kFailures[i];
        }
    }
    // Each value is taken only when its own field is sound, so that a bad field keeps the earlier one.
    if (!Store(ParseDecimal(text[0]), m_longitude))
        return "Parse error on *E2GPSPOS, Longitude";
    m_longitudeHemi = text[1].empty() ? 0 : text[1][0];
    if (!Store(ParseDecimal(text[2]), m_latitude))
        return "Parse error on *E2GPSPOS, Latitude ";
    m_latitudeHemi = text[3].empty() ? 0 : text[3][0];
    if (!Store(ParseWhole(text[4]), m_altitude))
        return "Parse of E2GPSPOS Altitude param failed";
    if (!Store(ParseWhole(text[5]), m_horizontalUncert))
        return "Parse of E2GPSPOS HorizontalUncert param failed";
    if (!Store(ParseWhole(text[6]), m_verticalUncert))
        return "Parse of E2GPSPOS VerticalUncert param failed";
    return nullptr;
}

AtParseResult CAtCmdGSPSupport::Parse(std::string_view line, ModuleModel&) {
    if (!TakeHeader("CAtCmdGSPSupport::Parse", line))
        return AT_PARSE_MORE;
    if (!ParseModes(line))
        LOG_ERROR("Parse error on %s", m_prefix);
    return AT_PARSE_MORE;
}

void CAtCmdGSPSupport::Mark(int32_t mode) {
    if (mode >= 1 && mode <= 4)
        m_modeSupported[mode - 1] = true;
}

bool CAtCmdGSPSupport::ParseModes(std::string_view modes) {
    int32_t first = 0;
    if (!AtMatchPrefix(modes, " (") || !Store(AtParseInt(modes), first))
        return false;
    if (AtMatchPrefix(modes, "-")) {
        int32_t last = 0;
        if (!Store(AtParseInt(modes), last))
            return false;
        for (int32_t mode = std::max(first, 1); mode <= std::min(last, 4); ++mode)
            Mark(mode);
        return true;
    }
    if (AtMatchPrefix(modes, ")")) {
        Mark(first);
        return true;
    }
    if (!modes.starts_with(','))
        return false;
    Mark(first);
    for (int more = 0; more < 4 && modes.starts_with(','); ++more) {
        int32_t mode = 0;
        if (!Store(AtParseInt(modes), mode))
            return false;
        Mark(mode);
    }
    return AtMatchPrefix(modes, ")");
}

AtParseResult CAtCmdGPSSuplReadSettings::Parse(std::string_view line, ModuleModel&) {
    if (!AtMatchPrefix(line, m_prefix))
        LOG_ERROR("Unexpected answer missing E2GPSSUPL: for E2GPSSUPL?");
    else if (!AtParseInt(line))
        LOG_ERROR("Parse of E2GPSSUPL active parameter failed");
    else if (!Store(AtParseInt(line), m_accountId))
        LOG_ERROR("Parse of E2GPSSUPL accountid parameter failed");
    else if (!Store(AtParseQuotedString(line, kFqdnCapacity), m_fqdn))
        LOG_ERROR("Parse of E2GPSSUPL Fqdn String failed");
    else if (!AtParseInt(line))
        LOG_ERROR("Parse of E2GPSSUPL ni parameter parameter failed");
    else if (!Store(AtParseQuotedString(line, kNapIdCapacity), m_suplNapId))
        LOG_ERROR("Parse of E2GPSSUPL napId String failed");
    else
        return AT_PARSE_MORE;
    return MarkMalformed();
}

CAtCmdGpsEEData::CAtCmdGpsEEData(size_t length, int32_t number, std::string_view prefix)
    : CAtCmd(Format("AT*EEGPSEEDATA=1,%d,%d\r\n", number, length), prefix) {
    m_expectPrompt = true;
}

AtParseResult CAtCmdGpsEEData::Parse(std::string_view line, ModuleModel&) {
    if (line.starts_with(m_prefix)) {
        m_nAtErrorCode = TRV_NO_ERRORS;
        return AT_PARSE_DONE;
    }
    LOG_WARNING("Failed to find specified AT response header");
    return MarkMalformed();
}

}  // namespace trv
