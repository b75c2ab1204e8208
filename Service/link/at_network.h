#pragma once

// The AT commands that ask about the radio and the network.

#include "Service/link/at_generic.h"

namespace trv {

/// Also updates the module state.
class CAtCmdSysGetCFUN : public CAtCmdInt {
public:
    CAtCmdSysGetCFUN() : CAtCmdInt("AT+CFUN?\r\n", "+CFUN: ") {}

private:
    AtParseResult OnFinalResult(ModuleModel& module) override;
};

/// `m_value` is the state of the hardware radio switch. Also updates the module state.
class CAtCmdGetWDisableState : public CAtCmdInt {
public:
    CAtCmdGetWDisableState() : CAtCmdInt("AT*E2CFUN?\r\n", "*E2CFUN: ") {}

private:
    AtParseResult Parse(std::string_view line, ModuleModel& module) override;
};

/// What +CREG and +CGREG say, in an answer and in a report.
struct Registration {
    RegistrationState state;
    std::string lac, cellId;

    /// From the status on. A location that is missing or too long is left empty.
    static std::optional<Registration> Parse(std::string_view fields);
};

/// Hands the answer to the module state.
class CAtCmdRegistration : public CAtCmd {
public:
    bool AsksFor(std::string_view line) const override;

protected:
    using Update = void (ModuleModel::*)(RegistrationState, std::string_view cellId, std::string_view lac);
    CAtCmdRegistration(const std::string& name, Update update)
        : CAtCmd("AT+" + name + "?\r\n", "+" + name + ": "), m_name(name), m_update(update) {}

private:
    AtParseResult Parse(std::string_view line, ModuleModel& module) override;
    AtParseResult OnFinalResult(ModuleModel& module) override;

    std::string m_name;
    Update m_update;
    std::optional<Registration> m_registration;
};

struct CAtCmdCREG : CAtCmdRegistration {
    CAtCmdCREG() : CAtCmdRegistration("CREG", &ModuleModel::UpdateRegistrationStateCS) {}
};

struct CAtCmdCGREG : CAtCmdRegistration {
    CAtCmdCGREG() : CAtCmdRegistration("CGREG", &ModuleModel::UpdateRegistrationStatePS) {}
};

class CAtCmdServiceType : public CAtCmd {
public:
    CAtCmdServiceType() : CAtCmd("AT*ERINFO?\r\n", "*ERINFO:") {}

    int32_t m_serviceType = 0;

private:
    AtParseResult Parse(std::string_view line, ModuleModel& module) override;
};

class CAtCmdTestServiceType : public CAtCmd {
public:
    CAtCmdTestServiceType() : CAtCmd("AT*ERINFO=?\r\n", "*ERINFO:") {}

    /// The GSM services from bit 0 and the UMTS services from bit 4; 0 when the module does not list them.
    uint32_t m_serviceMask = 0;

private:
    AtParseResult Parse(std::string_view line, ModuleModel& module) override;
};

class CAtCmdGetChannelInfo : public CAtCmd {
public:
    CAtCmdGetChannelInfo() : CAtCmd("AT*E2CHAN?\r\n", "*E2CHAN:") {}
    bool AsksFor(std::string_view line) const override;

    int32_t m_gsmBand = 0;
    int32_t m_wcdmaBand = 0;
    uint32_t m_frequency = 0;  ///< In Hz.

private:
    AtParseResult Parse(std::string_view line, ModuleModel& module) override;
};

class CAtCmdGetRssiReporting : public CAtCmd {
public:
    CAtCmdGetRssiReporting() : CAtCmd("AT*EMIBRR?\r\n", "*EMIBRR:") {}

    int32_t m_interval = 0;
    int32_t m_level = 0;

private:
    AtParseResult Parse(std::string_view line, ModuleModel& module) override;
};

}  // namespace trv
