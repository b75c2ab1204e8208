// Choosing the connection profile and the SUPL profile: the user's own, or else by the SIM's home network.

#include <algorithm>

#include "Service/core/module_state.h"
#include "Service/core/settings.h"
#include "debuglog/log.h"
#include "platform/text.h"

namespace trv {
namespace {

constexpr size_t kMaxProfileMatches = 30;
/// The MCC and the longest MNC.
constexpr size_t kNetworkDigits = 6;

/// An IMSI does not tell how long its MNC is, so it is read both ways.
struct HomeNetwork {
    int32_t mcc, mnc3, mnc2;

    int32_t Mnc(int32_t length) const { return length == 2 ? mnc2 : mnc3; }

    template <class Profile>
    bool IsServedBy(const Profile& profile) const {
        return profile.nMcc == mcc && std::ranges::count(profile.pMncList, Mnc(profile.nMncLength)) > 0;
    }
};

/// What the IMSI is too short for is -1, which no profile serves.
HomeNetwork NetworkOf(const std::string& imsi) {
    const auto number = [&imsi](size_t at, size_t count) {
        return imsi.size() >= at + count && IsDigits(imsi.substr(at, count)) ? std::stoi(imsi.substr(at, count))
                                                                             : -1;
    };
    return {.mcc = number(0, 3), .mnc3 = number(3, 3), .mnc2 = number(3, 2)};
}

/// These operators' SIMs carry the IMSI of another network.
std::optional<HomeNetwork> AutomaticProfileSpecialCase(std::string_view iccid) {
    constexpr std::pair<std::string_view, HomeNetwork> kIssuers[] = {
        {"896405", {.mcc = 530, .mnc3 = -1, .mnc2 = 5}},
        {"89122", {.mcc = 302, .mnc3 = 220, .mnc2 = -1}},
    };
    for (const auto& [prefix, network] : kIssuers) {
        if (iccid.starts_with(prefix)) {
            LOG_INFO("AutomaticProfileSpecialCase: Using mcc %d, mnc3 %d, mnc3 %d", network.mcc, network.mnc3,
                     network.mnc2);
            return network;
        }
    }
    return std::nullopt;
}

/// The network's preferred profiles or, when it has none, all of its profiles.
ProfileList FindMatches(const HomeNetwork& network) {
    ProfileList matches;
    for (const bool preferredOnly : {true, false}) {
        for (const ConnectionProfile& profile : CGlobalSettings::GetInstance().GetPredefinedProfileList()) {
            if ((preferredOnly && profile.nAutoLoad != 1) || !network.IsServedBy(profile))
                continue;
            // One more than fit tells the caller that the network is too ambiguous to choose for.
            if (matches.size() == kMaxProfileMatches) {
                matches.push_back(profile);
                return matches;
            }
            LOG_AS("CModuleState::SearchFindAndSetAnApnIfPossible", log::kInfo,
                   "ProfileList %sentry found: Profile=%s, MCC=%d, MNC=%d, apn=%s",
                   preferredOnly ? "autoload " : "", profile.szProfileName, network.mcc,
                   network.Mnc(profile.nMncLength), profile.szApn);
            matches.push_back(profile);
        }
        if (!matches.empty())
            break;
    }
    return matches;
}

constexpr char kDetermineMncLength[] = "CModuleState::TryToDetermineMncLength";

int32_t MncLengthFromList(const HomeNetwork& network) {
    for (const ConnectionProfile& profile : CGlobalSettings::GetInstance().GetPredefinedProfileList()) {
        if (network.IsServedBy(profile)) {
            LOG_AS(kDetermineMncLength, log::kInfo, "MNC length according to ProfileList is %d",
                   profile.nMncLength);
            return profile.nMncLength;
        }
    }
    return 0;
}

/// It is the low digit of the fourth byte, which older SIMs lack.
int32_t MncLengthFromSim(std::string_view administrativeData) {
    if (administrativeData.size() < 8)
        return 0;
    const int32_t length = HexDigitValue(administrativeData[7]);
    if (length != 2 && length != 3) {
        LOG_AS(kDetermineMncLength, log::kWarning, "Invalid MNC length (%d) from SIM", length);
        return 0;
    }
    LOG_AS(kDetermineMncLength, log::kInfo, "MNC length according to SIM is %d", length);
    return length;
}

bool IsManual(ProfileStatus status) {
    return status == MANUAL_PROFILE_SET || status == MANUAL_PROFILE_SET_PROVISIONING;
}

}  // namespace

const char* ProfileStatusName(ProfileStatus status) {
    constexpr const char* kNames[] = {
        "NO_PROFILE_SET",     "NO_AUTO_PROFILE_MATCH_FOUND",         "AUTO_PROFILE_SET",
        "MANUAL_PROFILE_SET", "MULTIPLE_AUTO_PROFILE_MATCHES_FOUND", "MANUAL_PROFILE_SET_PROVISIONING"};
    return static_cast<size_t>(status) < std::size(kNames) ? kNames[status] : "UNKNOWN";
}

void CModuleState::SearchFindAndSetAnApnIfPossible() {
    const std::lock_guard oneStep{m_selectionMutex};
    const auto id = CGlobalSettings::Read(setting::ProfileId);
    if (!id) {
        LOG_ERROR("Failed to read Profile Id from Global Settings, using auto profile");
    } else if (*id != 0) {
        if (const auto profile = CGlobalSettings::GetInstance().GetCustomProfile(*id))
            return SelectCustomProfile(*profile);
        LOG_WARNING("Selected current Profile not found, using auto profile");
    }
    SelectAutomaticProfile();
}

void CModuleState::SelectCustomProfile(const ConnectionProfile& profile) {
    LOG_INFO("Custom Profile found: Name=%s, apn=%s", profile.szProfileName, profile.szApn);
    SetProfileStatus(MANUAL_PROFILE_SET, &profile);

    Decide([&] {
        if (m_imsi.size() < kNetworkDigits - 1) {
            LOG_ERROR("No IMSI available");
            return;
        }
        const HomeNetwork network = NetworkOf(m_imsi);
        m_imsiMcc = std::to_string(network.mcc);
        if (m_mncLength == 2 || m_mncLength == 3)
            m_imsiMnc = std::to_string(network.Mnc(m_mncLength));
        LOG_INFO("Saving MCC(%s) and MNC(%s) for custom profile, MNC length(%d) from SIM", m_imsiMcc, m_imsiMnc,
                 m_mncLength);
    });
}

void CModuleState::SelectAutomaticProfile() {
    const auto [imsi, iccid] = Decide([&] { return std::pair{m_imsi, m_iccid}; });
    if (imsi.size() < kNetworkDigits || iccid.empty())
        return;
    const HomeNetwork network = AutomaticProfileSpecialCase(iccid).value_or(NetworkOf(imsi));
    Write(m_imsiMcc, std::to_string(network.mcc));
    // Without the operator list there is nothing to choose from, and the status says so by staying as it is.
    if (CGlobalSettings::GetInstance().GetPredefinedProfileList().empty()) {
        LOG_ERROR("Could not open ProfileList");
        return;
    }

    ProfileList matches = FindMatches(network);
    const bool tooMany = matches.size() > kMaxProfileMatches;
    if (tooMany)
        matches.pop_back();
    if (!matches.empty())
        Write(m_imsiMnc, std::to_string(network.Mnc(matches.back().nMncLength)));
    // The table is this search's alone, also when it ends here: the last SIM's matches must not stay.
    Write(m_profileMatches, matches);
    if (tooMany) {
        LOG_CRITICAL("Maximum number of auto connection profile matches succeeded. [30]");
        return;
    }

    if (matches.size() == 1) {
        SetProfileStatus(AUTO_PROFILE_SET, &matches.front());
    } else if (matches.empty()) {
        LOG_WARNING("No Profile found in ProfileList");
        SetProfileStatus(NO_AUTO_PROFILE_MATCH_FOUND);
    } else {
        LOG_WARNING("Multiple auto connection profile matches found in ProfileList");
        SetProfileStatus(MULTIPLE_AUTO_PROFILE_MATCHES_FOUND);
    }
}

void CModuleState::OnCustomProfilesChanged() {
    const std::lock_guard oneStep{m_selectionMutex};
    const int32_t id = CGlobalSettings::Get(setting::ProfileId);
    if (id == 0)
        return;

    if (const auto profile = CGlobalSettings::GetInstance().GetCustomProfile(id)) {
        if (const ProfileStatus status = GetProfileStatus();
            IsManual(status) && *profile != GetCurrentProfile()) {
            SetProfileStatus(status, &*profile);
            LOG_INFO("Update current profile (nProfileId %d, szProfileName %s)", id, profile->szProfileName);
        }
        return;
    }

    // The next profile to be added may get this id, and must not be taken for the user's choice.
    CGlobalSettings::Set(setting::ProfileId, 0);
    SelectAutomaticProfile();
    if (IsManual(GetProfileStatus()))
        SetProfileStatus(NO_PROFILE_SET);
}

void CModuleState::SetProfileStatus(ProfileStatus status, const ConnectionProfile* profile) {
    const bool changed = Decide([&] {
        bool differs = status != m_profileStatus || status == MULTIPLE_AUTO_PROFILE_MATCHES_FOUND;
        m_profileStatus = status;
        if (profile && status == AUTO_PROFILE_SET) {
            differs = differs || profile->szProfileName != m_currentProfile.szProfileName;
            m_currentProfile = *profile;
            m_currentProfile.nProfileId = 0;
        } else if (profile && IsManual(status)) {
            differs = differs || profile->nProfileId != m_currentProfile.nProfileId ||
                      status == MANUAL_PROFILE_SET_PROVISIONING;
            m_currentProfile = *profile;
        } else {
            m_currentProfile.nProfileId = -1;
        }
        return differs;
    });
    if (changed)
        SendProfileEvent();
}

std::optional<ConnectionProfile> CModuleState::GetProfileInUse() const {
    const std::lock_guard lock{m_mutex};
    return m_currentProfile.nProfileId == -1 ? std::nullopt : std::optional{m_currentProfile};
}

void CModuleState::TryToDetermineMncLength(const std::string& imsi, std::string_view administrativeData) {
    if (imsi.size() < kNetworkDigits) {
        LOG_ERROR("Wrong format of IMSI number");
        return;
    }
    const int32_t fromList = MncLengthFromList(NetworkOf(imsi));
    const int32_t fromSim = MncLengthFromSim(administrativeData);
    if (fromSim && fromSim == fromList)
        LOG_INFO("Matching => MNC length is %d", fromSim);
    else if (fromSim && fromList)
        LOG_WARNING("Mismatch => Using MNC length from SIM (%d)", fromSim);
    else if (fromSim)
        LOG_INFO("From SIM => MNC length is %d", fromSim);
    else if (fromList)
        LOG_INFO("From ProfileList => MNC length is %d", fromList);
    else
        LOG_WARNING("No match => Using 2 as default MNC length");
    Write(m_mncLength, fromSim ? fromSim : fromList ? fromList : 2);
}

void CModuleState::SearchFindAndSetSuplSettingsIfPossible() {
    CGlobalSettings& settings = CGlobalSettings::GetInstance();
    ProfileStatus status = NO_AUTO_PROFILE_MATCH_FOUND;
    SuplProfile chosen;

    const int32_t id = CGlobalSettings::GetSuplProfileId();
    if (const auto custom = settings.GetCustomSuplProfile(id)) {
        LOG_INFO("Custom supl profile found with id %d", id);
        status = MANUAL_PROFILE_SET;
        chosen = *custom;
    } else {
        if (id != 0)
            LOG_ERROR("No custom supl profile found with id %d - reverting to automatic selection", id);
        const HomeNetwork network = NetworkOf(GetImsi());
        for (const SuplProfile& profile : settings.GetAutoSuplProfileList()) {
            if (!network.IsServedBy(profile))
                continue;
            LOG_INFO("Auto supl profile %s found for (%d:%d/%d)", profile.szProfileName, network.mcc,
                     network.mnc2, network.mnc3);
            status = AUTO_PROFILE_SET;
            chosen = profile;
        }
        if (status != AUTO_PROFILE_SET)
            LOG_INFO("No auto supl profile found for (%d:%d/%d)", network.mcc, network.mnc2, network.mnc3);
    }

    Queue(Make().setGpsSuplConfig(status, chosen));
    UpdateSuplProfileState(status, chosen);
}

void CModuleState::UpdateSuplProfileState(ProfileStatus status, const SuplProfile& profile) {
    const bool changed = Decide([&] {
        const bool differs = status != m_suplProfileStatus || profile != m_suplProfile;
        LOG_INFO("Supl profile status %s -> %s (id %d, name %s, changed %d)",
                 ProfileStatusName(m_suplProfileStatus), ProfileStatusName(status), profile.nProfileId,
                 profile.szProfileName, differs);
        m_suplProfileStatus = status;
        m_suplProfile = profile;
        return differs;
    });
    if (changed)
        SendSuplProfileEvent();
}

}  // namespace trv
