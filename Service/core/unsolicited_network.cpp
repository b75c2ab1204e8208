// The reports of the SIM, the radio and the registration.

#include "Service/core/auto_connect.h"
#include "Service/core/unsolicited.h"
#include "Service/link/at_network.h"
#include "Service/link/at_text.h"
#include "Service/link/channel.h"
#include "Service/link/module_variant.h"
#include "debuglog/log.h"

namespace trv {
namespace {

/// The two values of `mode,first,second`. A module whose mode is 0 does not report.
std::optional<std::pair<int32_t, int32_t>> ValuesAfterMode(std::string_view fields) {
    NumberChain numbers{fields};
    if (numbers.Next() == 0 || !numbers.FollowedByComma())
        return std::nullopt;
    const int32_t first = numbers.Next();
    if (!numbers.FollowedByComma())
        return std::nullopt;
    return std::pair{first, numbers.Next()};
}

}  // namespace

CUnsolicited::Outcome CUnsolicited::OnSimReady(std::string_view fields) {
    if (!fields.empty())
        return PassOn;
    LOG_REPORT(kInfo, "Unsolicited *EPEV = SIM Ready");
    m_state.UpdateCPIN(SIM_READY);
    return Handled;
}

CUnsolicited::Outcome CUnsolicited::OnSimSwap(std::string_view fields) {
    const auto inserted = AtParseInt(fields);
    if (inserted == 0) {
        LOG_REPORT(kInfo, "Unsolicited *EESIMSWAP = SIM removed");
        if (auto_connect::OnSimRemoved())
            LOG_REPORT(kInfo, "SIM removed. AutoConnect = 0");
        m_state.UpdateCPIN(SIM_NOT_INSERTED);
    } else if (inserted) {
        LOG_REPORT(kInfo, "Unsolicited *EESIMSWAP = New SIM Inserted");
        m_state.UpdateCPIN(SIM_NEW);
    }
    return Handled;
}

CUnsolicited::Outcome CUnsolicited::OnPlmnModeBit(std::string_view fields) {
    LOG_REPORT(kInfo, "Unsolicited +PACSP = CSP PLMN bit update");
    const CModuleState::CspState csp = m_state.GetCspPlmnModeState();
    if (csp == CModuleState::CSP_NOT_READ)
        return Handled;
    if (const auto bit = csp == CModuleState::CSP_UNREADABLE ? 1 : AtParseInt(fields))
        m_state.UpdateManualSelectionAllowed(*bit != 0);
    else
        LOG_REPORT(kError, "Parse error on +PACSP");
    return Handled;
}

CUnsolicited::Outcome CUnsolicited::OnRadioState(std::string_view fields) {
    LOG_REPORT(kInfo, "Unsolicited *E2CFUN = Radio state notification");
    const auto values = ValuesAfterMode(fields);
    if (!values) {
        LOG_REPORT(kError, "Parse error on *E2CFUN");
        return Malformed;
    }
    const auto radio = static_cast<RadioState>(values->first);
    const auto wDisable = static_cast<WDisableState>(values->second);
    if (!PresentModule().restoresRadioAfterSwitch)
        m_state.SetLastKnownRadioStateWhenWDisableToggled(radio, wDisable);
    m_state.UpdateCFUN(radio, true);
    m_state.UpdateE2CFUN(wDisable);
    return Handled;
}

CUnsolicited::Outcome CUnsolicited::OnChannel(std::string_view fields) {
    LOG_REPORT(kInfo, "Unsolicited *E2CHAN = Channel or band change");
    int32_t numbers[4] = {};
    if (AtParseInts(fields, numbers) < std::size(numbers))
        return Handled;
    const auto [mode, gsmBand, wcdmaBand, megahertz] = numbers;
    const uint32_t hertz = gsmBand || wcdmaBand ? static_cast<uint32_t>(megahertz) * 1000000 : 0;
    if (const auto band = BandNumber(gsmBand, wcdmaBand, kReportParserName))
        SendBroadcast(TRV_EVENT_CURRENT_BAND_CHANGE, Words(*band, hertz));
    return Handled;
}

CUnsolicited::Outcome CUnsolicited::OnCsRegistration(std::string_view fields) {
    LOG_REPORT(kInfo, "Unsolicited +CREG = Registration notification");
    if (const auto cs = Registration::Parse(fields))
        m_state.UpdateRegistrationStateCS(cs->state, cs->cellId, cs->lac);
    else
        LOG_REPORT(kError, "Parse error on CREG");
    return Handled;
}

CUnsolicited::Outcome CUnsolicited::OnPsRegistration(std::string_view fields) {
    LOG_REPORT(kInfo, "Unsolicited +CGREG = Registration notification");
    if (const auto ps = Registration::Parse(fields))
        m_state.UpdateRegistrationStatePS(ps->state, ps->cellId, ps->lac);
    else
        LOG_REPORT(kError, "Parse error on CGREG");
    return Handled;
}

CUnsolicited::Outcome CUnsolicited::OnServiceType(std::string_view fields) {
    LOG_REPORT(kInfo, "Unsolicited *ERINFO = Service notification");
    const auto services = ValuesAfterMode(fields);
    if (!services) {
        LOG_REPORT(kError, "Parse error on *ERINFO");
        return Malformed;
    }
    m_state.UpdateRegistrationService(ServiceType(services->first, services->second));
    return Handled;
}

CUnsolicited::Outcome CUnsolicited::OnIndicator(std::string_view fields) {
    LOG_REPORT(kInfo, "Unsolicited +CIEV = Indicator update");
    if (int32_t numbers[2] = {}; AtParseInts(fields, numbers) == 2)
        m_state.UpdateIndicator(numbers[0], numbers[1]);
    return Handled;
}

}  // namespace trv
