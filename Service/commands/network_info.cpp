// The requests for what is known of the network and the driver.

#include "Service/commands/commands.h"
#include "Service/commands/get_string.h"
#include "Service/core/data_cache.h"
#include "Service/core/module_state.h"
#include "Service/core/settings.h"
#include "Service/link/at_network.h"
#include "Service/link/channel.h"
#include "Service/link/module_variant.h"
#include "debuglog/log.h"

namespace trv {
namespace {

/// At most `length` characters of the text, and zeros up to `size` bytes.
Bytes PaddedText(std::string_view text, size_t length, size_t size) {
    Bytes payload = ToBytes(AsBytes(text.substr(0, length)));
    payload.resize(size);
    return payload;
}

/// Lets a client that connects late learn the whole state.
class CCmdGetStatus final : public CCmd {
public:
    using CCmd::CCmd;
    const CmdKind& Kind() const override { return kind::kGetStatus; }
    bool LogsAtResults() const override { return false; }

private:
    CmdProcessResult Process(CommandContext& context) override {
        const CModuleState& state = context.moduleState;
        const uint32_t client = m_request.ClientId;
        state.SendModuleStateEventTo(client);
        state.SendCfunEvent(client);
        state.SendSimLockStateEvent(client);
        state.SendNetRegistrationEvent(client);
        state.SendConnectionEvent(client);
        state.SendGPSEvent(client);
        state.SendPSRegistrationStateEvent(client);
        state.SendCSRegistrationStateEvent(client);
        state.SendCurrentCellInformation(client);
        return Respond(context, TRV_NO_ERRORS);
    }
};

class CCmdGetNetStatus final : public CCmd {
public:
    using CCmd::CCmd;
    const CmdKind& Kind() const override { return kind::kGetNetStatus; }
    bool LogsAtResults() const override { return false; }

private:
    CmdProcessResult Process(CommandContext& context) override {
        const CModuleState& state = context.moduleState;
        PayloadWriter out;
        out.I32(state.GetRegistrationState());
        if (CmdId() == TRV_CMD_GET_PS_CS_REGISTRATION) {
            out.I32(state.GetPsRegistrationState()).I32(state.GetCsRegistrationState());
        } else {
            out.I32(state.GetServiceType());
            out.Raw(StringPayload(state.GetOperatorName())).Raw(StringPayload(state.GetOperatorNumber()));
        }
        return Respond(context, TRV_NO_ERRORS, out.Take());
    }
};

class CCmdGetManualSelectionModeAllowed final : public CCmd {
public:
    using CCmd::CCmd;
    const CmdKind& Kind() const override { return kind::kGetManualSelectionModeAllowed; }
    bool LogsAtResults() const override { return false; }

private:
    CmdProcessResult Process(CommandContext& context) override {
        // Clients have always been told this while the SIM's service profile has not been read.
        if (context.moduleState.GetCspPlmnModeState() == CModuleState::CSP_NOT_READ)
            return Respond(context, kCmeSimPin2, Words(0));
        return Respond(context, TRV_NO_ERRORS, Words(context.moduleState.IsManualSelectionAllowed()));
    }
};

class CCmdGetLAC final : public CCmd {
public:
    using CCmd::CCmd;
    const CmdKind& Kind() const override { return kind::kGetLAC; }
    bool LogsAtResults() const override { return false; }

private:
    CmdProcessResult Process(CommandContext& context) override {
        return Respond(context, TRV_NO_ERRORS, PaddedText(context.moduleState.GetLac(), 5, 8));
    }
};

class CCmdGetCellId final : public CCmd {
public:
    using CCmd::CCmd;
    const CmdKind& Kind() const override { return kind::kGetCellId; }
    bool LogsAtResults() const override { return false; }

private:
    CmdProcessResult Process(CommandContext& context) override {
        return Respond(context, TRV_NO_ERRORS, PaddedText(context.moduleState.GetCellId(), 8, 12));
    }
};

class CCmdGetCellInformation final : public CCmd {
public:
    using CCmd::CCmd;
    const CmdKind& Kind() const override { return kind::kGetCellInformation; }
    bool LogsAtResults() const override { return false; }

private:
    CmdProcessResult Process(CommandContext& context) override {
        const auto cell = context.moduleState.GetCellInformation();
        if (!cell)
            return Respond(context, TRV_NO_VALID_DATA);
        LOG_INFO("Rat: %d, Cell id: %s, Mcc: %s, Mnc: %s, Lac: %s", cell->serviceType, cell->id, cell->mcc,
                 cell->mnc, cell->lac);
        return Respond(context, TRV_NO_ERRORS, cell->Payload());
    }
};

class CCmdGetDriverVersions final : public CCmd {
public:
    using CCmd::CCmd;
    const CmdKind& Kind() const override { return kind::kGetDriverVersions; }
    bool LogsAtResults() const override { return false; }

private:
    CmdProcessResult Process(CommandContext& context) override {
        CDataCache& cache = context.dataCache;
        if (!cache.GetStringById(CmdId()))
            cache.AddStringById(
                CmdId(), ReadVersion(PresentModule()).value_or(std::string{setting::DriverVersion.fallback}));
        return Respond(context, TRV_NO_ERRORS, StringPayload(cache.GetStringById(CmdId())));
    }

    static std::optional<std::string> ReadVersion(const ModuleVariant& module) {
        if (!module.ownDriverPackage)
            return CGlobalSettings::Read(setting::DriverVersion);
        // The older module's drivers came in a package of their own, which one notebook maker renamed.
        for (const TextSetting& key : setting::OlderDriverVersions) {
            if (auto version = CGlobalSettings::Read(key))
                return version;
        }
        return std::nullopt;
    }
};

/// A request that one AT command answers.
template <class Query>
class CCmdQuery : public CCmd {
public:
    using CCmd::CCmd;

protected:
    const Query& m_query = AddAtCmdToList<Query>();
};

class CCmdGetRssiReporting final : public CCmdQuery<CAtCmdGetRssiReporting> {
public:
    using CCmdQuery::CCmdQuery;
    const CmdKind& Kind() const override { return kind::kGetRssiReporting; }
    bool LogsAtResults() const override { return false; }

private:
    CmdProcessResult Finish(CommandContext& context) override {
        LOG_INFO("Retrieved RSSI reporting (interval %d, level %d, error %d)", m_query.m_interval,
                 m_query.m_level, FirstAtError());
        return Respond(context, FirstAtError(), Words(m_query.m_interval, m_query.m_level));
    }
};

class CCmdGetChannelInfo final : public CCmdQuery<CAtCmdGetChannelInfo> {
public:
    using CCmdQuery::CCmdQuery;
    const CmdKind& Kind() const override { return kind::kGetChannelInfo; }
    bool LogsAtResults() const override { return false; }

private:
    CmdProcessResult Finish(CommandContext& context) override {
        const int32_t band =
            BandNumber(m_query.m_gsmBand, m_query.m_wcdmaBand, "CCmdGetChannelInfo::Process").value_or(0);
        return Respond(context, FirstAtError(), Words(band, m_query.m_frequency));
    }
};

class CCmdGetNetworkSupport final : public CCmdQuery<CAtCmdTestServiceType> {
public:
    using CCmdQuery::CCmdQuery;
    const CmdKind& Kind() const override { return kind::kGetNetworkSupport; }

private:
    CmdProcessResult Finish(CommandContext& context) override {
        constexpr uint32_t kWhatEveryModuleHas = 0x33;
        if (!m_query.IsOk())
            return Respond(context, FirstAtError());
        const uint32_t mask = m_query.m_serviceMask;
        if (mask)
            LOG_INFO("Supported service types 0x%X", mask);
        else
            LOG_INFO("Supported service types not found, use default, 0x%X", kWhatEveryModuleHas);
        return Respond(context, TRV_NO_ERRORS, Words(mask ? mask : kWhatEveryModuleHas));
    }
};

}  // namespace

void AddNetworkInfoGetters(Catalog& catalog) {
    catalog.AddRequestsWithoutPayload<CCmdGetStatus>({TRV_CMD_GET_STATUS});
    catalog.AddRequestsWithoutPayload<CCmdGetNetStatus>(
        {TRV_CMD_GET_NET_REGISTRATION, TRV_CMD_GET_PS_CS_REGISTRATION});
    catalog.AddRequestsWithoutPayload<CCmdGetManualSelectionModeAllowed>(
        {TRV_CMD_GET_MANUAL_SELECTION_MODE_ALLOWED});
    catalog.AddRequestsWithoutPayload<CCmdGetLAC>({TRV_CMD_GET_LAC});
    catalog.AddRequestsWithoutPayload<CCmdGetCellId>({TRV_CMD_GET_CELL_ID});
    catalog.AddRequestsWithoutPayload<CCmdGetCellInformation>({TRV_CMD_GET_CELL_INFORMATION});
    catalog.AddRequestsWithoutPayload<CCmdGetDriverVersions>({TRV_CMD_GET_DRIVER_VERSION});
    catalog.AddRequestsWithoutPayload<CCmdGetRssiReporting>({TRV_CMD_GET_RSSI_REPORTING});
    catalog.AddRequestsWithoutPayload<CCmdGetChannelInfo>({TRV_CMD_GET_CHANNEL_INFO});
    catalog.AddRequestsWithoutPayload<CCmdGetNetworkSupport>({TRV_CMD_GET_NETWORK_SUPPORT});
}

}  // namespace trv
