// The registration with a network.

#include <utility>

#include "Service/core/auto_connect.h"
#include "Service/core/module_state.h"
#include "debuglog/log.h"

namespace trv {

bool CModuleState::StoreRegistration(RegistrationState& field, Cell& cell, RegistrationState state,
                                     std::string_view cellId, std::string_view lac) {
    return Decide([&] {
        cell = {std::string{cellId.substr(0, 8)}, std::string{lac.substr(0, 5)}};
        return std::exchange(field, state) != state;
    });
}

void CModuleState::UpdateRegistrationStateCS(RegistrationState state, std::string_view cellId,
                                             std::string_view lac) {
    LOG_INFO("Updated CS RegState: %d -> %d", GetCsRegistrationState(), state);
    if (StoreRegistration(m_live.csRegistration, m_csCell, state, cellId, lac))
        SendCSRegistrationStateEvent();
    UpdateRegistrationStateCurrent();
}

void CModuleState::UpdateRegistrationStatePS(RegistrationState state, std::string_view cellId,
                                             std::string_view lac) {
    LOG_INFO("Updated PS RegState: %d -> %d", GetPsRegistrationState(), state);
    if (StoreRegistration(m_live.psRegistration, m_psCell, state, cellId, lac))
        SendPSRegistrationStateEvent();
    UpdateRegistrationStateCurrent();
}

void CModuleState::SetAttachMode(AttachMode mode) {
    const AttachMode before = Write(m_live.attachMode, mode);
    LOG_INFO("Updated attach mode: %d -> %d", before, mode);
    UpdateRegistrationStateCurrent();
}

bool CModuleState::AwaitAttachMode() {
    enum Next { Resolve, Wait, Query };
    const Next next = Decide([&] {
        if (!IsRadioOn(m_radioState))
            return Resolve;
        if (m_live.attachMode == ATTACH_QUERYING) {
            LOG_INFO("Attach mode needed to determine registration state - already in progress.");
            return Wait;
        }
        if (m_live.attachMode != ATTACH_UNKNOWN)
            return Resolve;
        LOG_INFO("Attach mode needed to determine registration state - read it from the module.");
        m_live.attachMode = ATTACH_QUERYING;
        return Query;
    });
    if (next == Query)
        Queue(Make().queryAttachMode());
    return next != Resolve;
}

void CModuleState::UpdateRegistrationStateCurrent() {
    if (AwaitAttachMode())
        return;

    const auto [state, positionWanted] = Decide([&] {
        const bool usePs = IsRegistered(m_live.psRegistration) || m_live.attachMode != ATTACH_CS_ONLY;
        LOG_INFO("Using %s RegState (CS: %d, PS: %d, AttachMode: %d)", usePs ? "PS" : "CS",
                 m_live.csRegistration, m_live.psRegistration, m_live.attachMode);
        const RegistrationState resolved = usePs ? m_live.psRegistration : m_live.csRegistration;
        const Cell& cell = usePs ? m_psCell : m_csCell;
        const bool wanted = cell.id != m_cell.id && IsRegistered(resolved) && m_live.gpsMode == GPS_MODE_LTO;
        if (wanted)
            LOG_INFO("Updated cell id and GPS enabled - get current position");
        LOG_INFO("Handle RegState update: %d -> %d", m_live.registration, resolved);
        m_live.registration = resolved;
        m_cell = cell;
        if (!IsRegistered(resolved)) {
            m_live.network = {};
            m_live.serviceType = 0;
        }
        return std::pair{resolved, wanted};
    });

    if (positionWanted)
        Queue(Make().getGpsPosition());
    if (IsRegistered(state)) {
        QueueRegistrationFollowUp();
    } else {
        SendCurrentCellInformation();
        SendNetRegistrationEvent();
    }
}

void CModuleState::QueueRegistrationFollowUp() const {
    if (m_cmdHandler.IsInQueue(kind::kSystemRegistration))
        LOG_INFO("CCmdSystemRegistration already in queue, no need to add again");
    else
        Queue(Make().systemRegistration());
}

void CModuleState::UpdateRegistrationService(int32_t serviceType) {
    const int32_t before = Write(m_live.serviceType, serviceType);
    LOG_INFO("Updated ServiceType: New=%d, Old=%d", serviceType, before);
    if (serviceType == before)
        return;
    SendCurrentCellInformation();
    if (IsRegistered(GetRegistrationState()))
        SendNetRegistrationEvent();
    else
        LOG_WARNING("Ignored *ERINFO due to Not Registered");
}

void CModuleState::UpdateExtendedRegistration(int32_t serviceType, const std::string& name,
                                              const std::string& secondName, const std::string& number,
                                              const std::string& loci) {
    Network network{.name = name.empty() ? secondName : name, .number = number, .loci = loci};
    LOG_INFO("Saving operator info: oper %s, num %s, loci %s", *network.name, number, loci);
    if (number.size() == 5 || number.size() == 6) {
        network.mcc = number.substr(0, 3);
        network.mnc = number.substr(3);
        LOG_INFO("Saving operator info: MCC %s (length %d), MNC %s (length %d)", *network.mcc,
                 network.mcc->size(), *network.mnc, network.mnc->size());
    }
    Decide([&] {
        m_live.serviceType = serviceType;
        m_live.network = std::move(network);
    });

    SendCurrentCellInformation();
    SendNetRegistrationEvent();
    ConnectAutomatically();
}

void CModuleState::ConnectAutomatically() const {
    if (!auto_connect::IsWantedAfterRegistration() || IsConnectionActive())
        return;

    const auto connects = [](const CCmd& command) { return command.CmdId() == TRV_CMD_CONNECT_NDIS; };
    if (m_cmdHandler.FindCommand(kind::kConnect, connects))
        LOG_INFO("Connect command already in queue - don't add another one");
    else
        Queue(Make().connect(true, false));
}

std::optional<CModuleState::CellInformation> CModuleState::GetCellInformation() const {
    const std::lock_guard lock{m_mutex};
    const Network& network = m_live.network;
    if (m_live.serviceType == 0 || !network.mcc || !network.mnc)
        return std::nullopt;
    return CellInformation{m_live.serviceType, m_cell.id, *network.mcc, *network.mnc, m_cell.lac};
}

void CModuleState::UpdateIndicator(int32_t indicator, int32_t value) {
    enum Indicator { Signal = 2, Service = 5, MessageStorage = 10 };
    if (indicator == Service && value > 0) {
        QueueRegistrationFollowUp();
    } else if (indicator == Signal && value >= 0 && value <= 5) {
        SendRssiEvent(value);
    } else if (indicator == MessageStorage) {
        LOG_INFO("Short message memory storage indicator in the MS");
        Queue(Make().reportSmsStorageFull());
    }
}

}  // namespace trv
