#include "Service/link/at_network.h"

#include <algorithm>
#include <array>

#include "Service/link/at_text.h"
#include "Service/link/channel.h"
#include "debuglog/log.h"

namespace trv {
namespace {

/// The answer `*NAME: mode,first,second`.
std::optional<std::array<int32_t, 3>> ThreeNumbers(std::string_view line, std::string_view prefix,
                                                   const char* name, const char* caller) {
    if (!AtMatchPrefix(line, prefix)) {
        LOG_AS(caller, log::kError, "Parse of *%s failed", name);
        return std::nullopt;
    }
    std::array<int32_t, 3> numbers{};
    if (const size_t count = AtParseInts(line, numbers); count < numbers.size()) {
        LOG_AS(caller, log::kError, "Parse of %s param%d failed", name, count + 1);
        return std::nullopt;
    }
    return numbers;
}

/// A list of services, of which 1 to `highest` are known, as one bit each.
uint32_t ServiceBits(std::string_view& cursor, int32_t highest) {
    uint32_t bits = 0;
    while (const auto service = AtParseInt(cursor)) {
        if (*service >= 1 && *service <= highest)
            bits |= 1u << (*service - 1);
    }
    return bits;
}

}  // namespace

AtParseResult CAtCmdSysGetCFUN::OnFinalResult(ModuleModel& module) {
    if (!m_answer || !m_parseOk)
        return AT_PARSE_DONE;
    if (const auto state = static_cast<RadioState>(m_value); IsSettable(state)) {
        module.UpdateCFUN(state, true);
        module.UpdateLastKnownRadioState();
    } else {
        LOG_ERROR("AT+CFUN return invalid data (%d)", m_value);
    }
    return AT_PARSE_DONE;
}

AtParseResult CAtCmdGetWDisableState::Parse(std::string_view line, ModuleModel& module) {
    const auto numbers = ThreeNumbers(line, m_prefix, "E2CFUN", "CAtCmdGetWDisableState::Parse");
    if (!numbers)
        return MarkMalformed();
    const auto [mode, radio, hardwareSwitch] = *numbers;
    m_value = hardwareSwitch;
    module.UpdateCFUN(static_cast<RadioState>(radio), true);
    module.UpdateE2CFUN(static_cast<WDisableState>(hardwareSwitch));
    module.UpdateLastKnownRadioState();
    return AT_PARSE_MORE;
}

std::optional<Registration> Registration::Parse(std::string_view fields) {
    const auto state = AtParseInt(fields);
    if (!state)
        return std::nullopt;
    const auto next = [&fields](size_t longest) {
        const std::string text = AtParseQuotedString(fields).value_or("");
        return text.size() <= longest ? text : "";
    };
    return Registration{.state = static_cast<RegistrationState>(*state), .lac = next(4), .cellId = next(8)};
}

// A report lacks the mode: it is one number, alone or followed by the quoted location.
bool CAtCmdRegistration::AsksFor(std::string_view line) const {
    return AtMatchPrefix(line, m_prefix) && !(AtParseInt(line) && (line.empty() || line.starts_with(",\"")));
}

AtParseResult CAtCmdRegistration::Parse(std::string_view line, ModuleModel&) {
    if (!AtMatchPrefix(line, m_prefix))
        LOG_ERROR("Parse of %s failed", m_name);
    else if (!AtParseInt(line))
        LOG_ERROR("Parse of %s param1 string failed", m_name);
    else if (m_registration = Registration::Parse(line); !m_registration)
        LOG_ERROR("Parse of %s param2 string failed", m_name);
    else
        return AT_PARSE_MORE;
    return MarkMalformed();
}

AtParseResult CAtCmdRegistration::OnFinalResult(ModuleModel& module) {
    if (IsOk() && m_registration)
        (module.*m_update)(m_registration->state, m_registration->cellId, m_registration->lac);
    return AT_PARSE_DONE;
}

AtParseResult CAtCmdServiceType::Parse(std::string_view line, ModuleModel&) {
    const auto numbers = ThreeNumbers(line, m_prefix, "ERINFO", "CAtCmdServiceType::Parse");
    if (!numbers)
        return MarkMalformed();
    const auto [mode, gsm, umts] = *numbers;
    m_serviceType = ServiceType(gsm, umts);
    return AT_PARSE_MORE;
}

AtParseResult CAtCmdTestServiceType::Parse(std::string_view line, ModuleModel&) {
    if (!AtMatchPrefix(line, m_prefix)) {
        LOG_ERROR("Parse of %s failed", m_prefix);
        return MarkMalformed();
    }
    if (!AtMatchPrefix(line, " (0-1),(")) {
        LOG_INFO("Old %s", m_prefix);
        return AT_PARSE_MORE;
    }
    m_serviceMask |= ServiceBits(line, 2);
    if (AtMatchPrefix(line, "),(")) {
        m_serviceMask |= ServiceBits(line, 3) << 4;
        if (line.starts_with(')'))
            return AT_PARSE_MORE;
    }
    LOG_ERROR("Parse error on %s", m_prefix);
    return AT_PARSE_FAILED;
}

// A report has four numbers, and the answer five.
bool CAtCmdGetChannelInfo::AsksFor(std::string_view line) const {
    return CAtCmd::AsksFor(line) && std::count(line.begin(), line.end(), ',') != 3;
}

AtParseResult CAtCmdGetChannelInfo::Parse(std::string_view line, ModuleModel&) {
    if (!TakeHeader("CAtCmdGetChannelInfo::Parse", line))
        return AT_PARSE_MORE;

    constexpr const char* kFields[] = {"mode", "format", "gms band", "wcdma band", "channel number"};
    int32_t numbers[std::size(kFields)] = {};
    if (const size_t count = AtParseInts(line, numbers); count < std::size(kFields)) {
        LOG_ERROR("Failed to Parse E2CHAN %s", kFields[count]);
        return MarkMalformed();
    }
    const auto [mode, format, gsmBand, wcdmaBand, channel] = numbers;
    const auto frequency = GetFrequency(gsmBand, wcdmaBand, channel);
    if (!frequency) {
        LOG_ERROR("Could not calculate E2CHAN frequency");
        return MarkMalformed();
    }
    m_gsmBand = gsmBand;
    m_wcdmaBand = wcdmaBand;
    m_frequency = *frequency;
    return AT_PARSE_MORE;
}

AtParseResult CAtCmdGetRssiReporting::Parse(std::string_view line, ModuleModel&) {
    if (!AtMatchPrefix(line, m_prefix)) {
        LOG_WARNING("Failed to find specified AT response header");
        return AT_PARSE_MORE;
    }
    int32_t numbers[2] = {};
    if (const size_t count = AtParseInts(line, numbers); count < 2) {
        LOG_ERROR("Failed to Parse EMIBRR %s", count == 0 ? "interval" : "level");
        return MarkMalformed();
    }
    m_interval = numbers[0];
    m_level = numbers[1];
    return AT_PARSE_MORE;
}

}  // namespace trv
