// The SIM's lock and files, and the identities of SIM and module.

#include <algorithm>

#include "Service/core/data_cache.h"
#include "Service/core/module_state.h"
#include "Service/core/settings.h"
#include "Service/link/module_variant.h"
#include "Service/link/sim_files.h"
#include "debuglog/log.h"
#include "platform/text.h"
#include "protocol/sim_errors.h"

namespace trv {
namespace {

constexpr size_t kMaxIdentity = 19;
constexpr size_t kMaxIccid = 23;

bool IsIdentity(std::string_view text, const char* kind) {
    if (text.size() < 6)
        LOG_ERROR("Wrong format of %s number", kind);
    else if (!IsDigits(text.substr(0, 6)))
        LOG_ERROR("Wrong numeric format of %s number", kind);
    else
        return true;
    return false;
}

}  // namespace

void CModuleState::UpdateCPIN(SimLockState state) {
    // A new SIM's state is not known yet.
    const SimLockState stored = state == SIM_NEW ? SIM_UNKNOWN : state;
    const auto before = Decide([&]() -> std::optional<SimLockState> {
        const SimLockState previous = m_live.simLockState;
        if (state == previous)
            return std::nullopt;
        m_live.rawSimLockState = stored;
        m_live.simLockState = stored == SIM_PH_ESL_PIN ? SIM_PH_NET_PIN : stored;
        return previous;
    });
    if (!before)
        return;

    if (state == SIM_READY) {
        Queue(Make().systemSimLock());
    } else if (state == SIM_NOT_INSERTED) {
        if (*before == SIM_READY) {
            LOG_INFO("SIM State from Ready to Not Inserted => Reset SIM parameters");
            UpdateImsiNumber("000000000000");
        }
        // Only now: without an ICCID no profile is searched for, and the old card's would have stayed.
        ForgetSim();
        SendSimHotSwapStateEvent(false);
    } else if (state == SIM_NEW) {
        LOG_INFO("SIM State from Not Inserted to New SIM");
        ForgetSim();
        SendSimHotSwapStateEvent(true);
    }
    SendSimLockStateEvent();
}

void CModuleState::UpdateCpinFromError(ErrorCode result) {
    if (const SimError* known = FindSimError(result); known && known->afterCommand != kSimStateStays)
        UpdateCPIN(*known->afterCommand);
}

// The next SIM may lack these files, and must not inherit them.
void CModuleState::ForgetSim() {
    Decide([&] {
        m_live.provider = {};
        m_iccid.clear();
    });
    m_dataCache.DropSimAnswers();
}

void CModuleState::UpdateImeiNumber(std::string_view imei) {
    if (!IsIdentity(imei, "IMEI"))
        return;
    Write(m_imei, std::string{imei.substr(0, kMaxIdentity)});
    StoreImeiAndUpdateRadioState();
}

void CModuleState::StoreImeiAndUpdateRadioState() {
    const std::string imei = GetImei();
    const auto stored = CGlobalSettings::Read(setting::IMEI);
    if (stored)
        LOG_INFO("Comparing old IMEI %s with new %s, to figure out if we have a new module", *stored, imei);
    else
        LOG_INFO("Creating IMEI key in registry, %s", imei);
    if (stored != imei)
        CGlobalSettings::Set(setting::IMEI, imei);
    if (!stored || stored == imei)
        return;

    LOG_INFO("New module found, do radio logic again");
    if (const auto logic = CGlobalSettings::Read(setting::DefaultUseModuleRadioLogic)) {
        CGlobalSettings::Set(setting::UseModuleRadioLogic, *logic);
        m_cmdHandler.AddPrioCommandToQueue(Make().radioLogic(false, *logic));
    }
}

void CModuleState::UpdateImsiNumber(std::string_view imsi) {
    if (!IsIdentity(imsi, "IMSI"))
        return;
    Write(m_imsi, std::string{imsi.substr(0, kMaxIdentity)});
    SearchFindAndSetAnApnIfPossible();
    if (PresentModule().takesSuplSettings)
        SearchFindAndSetSuplSettingsIfPossible();
}

void CModuleState::UpdateIccidNumber(std::string_view hex) {
    const auto digits = DecodeIccid(hex);
    if (hex.empty()) {
        LOG_ERROR("Wrong format of ICCID number");
    } else if (!digits) {
        LOG_WARNING("Unexpected length, the BCD length of ICCID should always be even.");
    } else {
        const std::string iccid = digits->substr(0, kMaxIccid);
        Write(m_iccid, iccid);
        LOG_INFO("Saved ICCID: %s", iccid);
        SearchFindAndSetAnApnIfPossible();
    }
}

void CModuleState::SetServiceProviderInfo(std::string_view hex) {
    const auto spn = DecodeSpn(hex);
    if (!spn)
        return;
    if (!spn->name)
        LOG_INFO("Service provider name in Unicode!");
    LOG_INFO("Display condition 0x%02x, service provider name %s", spn->displayCondition,
             spn->name.value_or(""));
    Decide([&] {
        m_live.provider.displayCondition = spn->displayCondition;
        m_live.provider.name = spn->name;
        m_live.provider.nameW = spn->nameW;
    });
}

void CModuleState::SetServiceProviderDisplayInfo(std::string_view hex) {
    const auto networks = DecodeSpdi(hex);
    if (!networks)
        return;
    for (const std::string& network : *networks)
        LOG_INFO("Service provider PLMN %s", network);
    Write(m_live.provider.spdiList, *networks);
}

bool CModuleState::IsInSpdiList(std::string_view plmn) const {
    const std::vector<std::string> networks = Read(m_live.provider.spdiList);
    return std::any_of(networks.begin(), networks.end(),
                       [plmn](const std::string& network) { return network.starts_with(plmn); });
}

void CModuleState::UpdateManualSelectionAllowed(bool allowed) {
    if (Write(m_manualSelectionAllowed, allowed) != allowed)
        SendAllowManualSelectionModeEvent(allowed);
}

}  // namespace trv
