// The module's SMS settings, and the service's own.

#include <array>

#include "Service/core/settings.h"
#include "Service/link/at_generic.h"
#include "Service/link/at_sim.h"
#include "Service/link/at_sms.h"
#include "Service/messaging/sms/cmd_sms.h"
#include "Service/messaging/sms/codec/submit.h"
#include "Service/messaging/sms/sms.h"
#include "debuglog/log.h"

namespace trv {
namespace {

/// The storages and the bearer service.
class CCmdConfigureSMS : public CCmdSMS {
public:
    using CCmdSMS::CCmdSMS;
    const CmdKind& Kind() const override { return kind::kConfigureSMS; }

    /// The storages to read, write and receive in, or the bearer service; the queries take nothing. Nothing
    /// when the payload is not so.
    static std::optional<std::array<uint32_t, 3>> ReadPayload(PayloadReader& in, uint32_t cmdId) {
        std::array<uint32_t, 3> words{};
        if (cmdId == TRV_CMD_SMS_SET_STORAGE)
            words = {in.U32(), in.U32(), in.U32()};
        else if (cmdId == TRV_CMD_SMS_SET_SERVICE)
            words[0] = in.U32();
        return in.Done() ? std::optional{words} : std::nullopt;
    }

protected:
    void AddServiceChoice(uint32_t service) { AddAtCmdToList(Format("AT+CGSMS=%d\r\n", service)); }
    void AddServiceQuery() { m_service = &AddAtCmdToList<CAtCmdInt>("AT+CGSMS?\r\n", "+CGSMS:"); }
    void AddStorageQuery() { m_storageStatus = &AddAtCmdToList<CAtCmdGetStorageStatusPdu>(); }

    const CAtCmdInt* m_service = nullptr;
    const CAtCmdGetStorageStatusPdu* m_storageStatus = nullptr;

private:
    CmdProcessResult SetupCmd(CommandContext& context) override {
        PayloadReader in{m_request.payload};
        const auto words = ReadPayload(in, CmdId()).value_or(std::array<uint32_t, 3>{});
        if (CmdId() == TRV_CMD_SMS_SET_STORAGE) {
            const char* names[] = {SmsStorageName(words[0]), SmsStorageName(words[1]),
                                   SmsStorageName(words[2])};
            AddAtCmdToList<CAtCmdString>(
                Format("AT+CPMS=\"%s\",\"%s\",\"%s\"\r\n", names[0], names[1], names[2]));
        } else if (CmdId() == TRV_CMD_SMS_SET_SERVICE) {
            AddServiceChoice(words[0]);
        } else if (CmdId() == TRV_CMD_SMS_GET_SERVICE) {
            AddServiceQuery();
        } else {
            AddStorageQuery();
        }
        return in.Done() ? CMD_PENDING : Refuse(context);
    }

    Bytes Answer(CommandContext&) override {
        PayloadWriter out;
        if (m_service)
            out.I32(m_service->m_value);
        if (m_storageStatus) {
            for (const auto& storage : m_storageStatus->m_storage)
                out.U32(storage.flag).I32(storage.used).I32(storage.total);
        }
        return out.Take();
    }
};

/// The send settings, the SMS mode, and how full the storages are. The internal form reports that as an event.
class CCmdConfigureSMSEx : public CCmdConfigureSMS {
public:
    using CCmdConfigureSMS::CCmdConfigureSMS;
    const CmdKind& Kind() const override { return kind::kConfigureSMSEx; }

    /// The SMS mode; the queries take nothing. Nothing when the payload is not so. The send settings end with a
    /// text: they keep their whole payload, and are read as they are set.
    static std::optional<uint32_t> ReadPayload(PayloadReader& in, uint32_t cmdId) {
        if (cmdId == TRV_CMD_SMS_SET_CONFIG) {
            in.Rest();
            return std::nullopt;
        }
        if (cmdId == TRV_CMD_SMS_SET_INDICATIONS)
            return ReadWord(in);
        return in.Done() ? std::optional{0u} : std::nullopt;
    }

private:
    CmdProcessResult SetupCmd(CommandContext& context) override {
        CModuleState& state = context.moduleState;
        if (CmdId() == TRV_CMD_SMS_SET_CONFIG)
            return SetSendSettings(state) ? CMD_PENDING : Refuse(context);
        PayloadReader in{m_request.payload};
        const std::optional<uint32_t> word = ReadPayload(in, CmdId());
        if (CmdId() == TRV_CMD_SMS_SET_INDICATIONS)
            return SetMode(state, word) ? CMD_PENDING : Refuse(context);
        if (!word)
            return Refuse(context);

        if (CmdId() == TRV_CMD_SMS_GET_CONFIG) {
            AddConfigQueries();
            return CMD_PENDING;
        }
        if (CmdId() == TRV_CMD_SMS_INIT_CONFIG) {
            AddServiceChoice(static_cast<uint32_t>(CGlobalSettings::Get(setting::SMSService)));
            AddConfigQueries();
        } else {
            // This choice makes the answer name both storages.
            AddStorageChoice(kSmsOnSim);
            AddStorageQuery();
        }
        state.SetDefaultMessageStorage();
        return CMD_PENDING;
    }

    void AddConfigQueries() {
        AddServiceQuery();
        m_serviceCenter = &AddAtCmdToList<CAtCmdSMSServiceCenter>();
    }

    bool SetSendSettings(CModuleState& state) {
        PayloadReader in{m_request.payload};
        const uint32_t validitySeconds = in.U32();
        const bool statusReport = in.U32() != 0;
        const bool replyPath = in.U32() != 0;
        const uint32_t service = in.U32();
        const std::string serviceCenter = in.Text();
        if (!in.Ok() || !(serviceCenter.empty() || IsSmsNumber(serviceCenter)))
            return false;
        state.SetSmsValidityPeriod(validitySeconds);
        state.SetSmsStatusReportRequest(statusReport);
        state.SetSmsReplyPath(replyPath);
        state.SetSmsServiceCenter(serviceCenter);
        AddServiceChoice(service);
        return true;
    }

    bool SetMode(CModuleState& state, std::optional<uint32_t> mode) {
        if (!mode || *mode > CModuleState::SMS_MODE_TEXT)
            return false;
        state.SetSmsMode(static_cast<CModuleState::SmsMode>(*mode));
        if (*mode == CModuleState::SMS_MODE_OFF) {
            AddAtCmdToList("AT+CNMI=2,0,0,0,0\r\n");
        } else {
            AddAtCmdToList("AT+CMGF=0\r\n");
            AddAtCmdToList("AT+CNMI=2,1,2,1,0\r\n");
            state.SetDefaultMessageStorage();
        }
        return true;
    }

    ErrorCode SetupCmd2(CommandContext& context) override {
        if (CmdId() == TRV_CMD_SMS_INIT_CONFIG) {
            CModuleState& state = context.moduleState;
            state.SetSmsValidityPeriod(CModuleState::kDefaultSmsValiditySeconds);
            state.SetSmsStatusReportRequest(CGlobalSettings::Get(setting::SMSStatusReport) != 0);
            state.SetSmsReplyPath(false);
            state.SetSmsServiceCenter(std::nullopt);
        }
        return TRV_NO_ERRORS;
    }

    Bytes Answer(CommandContext& context) override {
        return m_serviceCenter   ? SendSettings(context.moduleState)
               : m_storageStatus ? StorageStatus()
                                 : Bytes{};
    }

    Bytes SendSettings(const CModuleState& state) const {
        PayloadWriter out;
        out.U32(state.GetSmsValidityPeriod())
            .U32(state.GetSmsStatusReportRequest())
            .U32(state.GetSmsReplyPath());
        out.I32(m_service->m_value);
        if (const auto chosen = state.GetSmsServiceCenter())
            out.Text(*chosen);
        else if (const std::string modules = m_serviceCenter->m_answer.value_or(""); !modules.empty())
            out.Text(modules);
        return out.Take();
    }

    Bytes StorageStatus() const {
        CAtCmdGetStorageStatusPdu::Storage phone, sim;
        for (const auto& storage : m_storageStatus->m_storage) {
            if (storage.flag)
                (storage.flag == kSmsOnSim ? sim : phone) = storage;
            else
                LOG_WARNING("Unknow SMS memory storage (0x%X)", storage.flag);
        }
        const auto isFull = [](const auto& storage) { return storage.flag && storage.used == storage.total; };
        return Words(isFull(phone), isFull(sim), phone.used, phone.total, sim.used, sim.total);
    }

    void SendResponse(CommandContext& context, ErrorCode result) override {
        if (IsInternal())
            SendAsEvent(context, result, result ? Bytes{} : StorageStatus());
        else
            CCmdSMS::SendResponse(context, result);
    }

    const CAtCmdSMSServiceCenter* m_serviceCenter = nullptr;
};

}  // namespace

void AddSmsConfiguration(Catalog& catalog) {
    catalog.AddRequestsReading<CCmdConfigureSMS>({TRV_CMD_SMS_SET_STORAGE, TRV_CMD_SMS_SET_SERVICE,
                                                  TRV_CMD_SMS_GET_PDU_STORAGE_STATUS, TRV_CMD_SMS_GET_SERVICE});
    catalog.AddRequestsReading<CCmdConfigureSMSEx>({TRV_CMD_SMS_SET_CONFIG, TRV_CMD_SMS_SET_INDICATIONS,
                                                    TRV_CMD_SMS_GET_CONFIG, TRV_CMD_SMS_GET_STORAGE_STATUS,
                                                    TRV_CMD_SMS_INIT_CONFIG});
    catalog.configureSms.Use<CCmdConfigureSMS>();
    catalog.reportSmsStorageFull.Use<CCmdConfigureSMSEx>(TRV_EVENT_SMS_STORAGE_FULL);
}

}  // namespace trv
