#pragma once

// The AT commands that ask about the SIM.

#include <array>

#include "Service/link/at_generic.h"

namespace trv {

/// `m_value` is the SimLockState, which an error has too. Also updates the module state.
class CAtCmdSysGetSimLock : public CAtCmdInt {
public:
    CAtCmdSysGetSimLock() : CAtCmdInt("AT+CPIN?\r\n", "+CPIN: ") {}

private:
    AtParseResult Parse(std::string_view line, ModuleModel& module) override {
        return CAtCmdString::Parse(line, module);
    }
    AtParseResult OnFinalResult(ModuleModel& module) override;
};

/// The attempts that are left for each password.
class CAtCmdPinInformation : public CAtCmd {
public:
    CAtCmdPinInformation() : CAtCmd("AT*EPIN?\r\n", "*EPIN:") {}

    enum Counter { Pin, Puk, Pin2, Puk2, Network, NetworkSubset, ServiceProvider, Corporate, Esl, kCounters };
    std::array<int32_t, kCounters> m_attempts = {3, 10, 3, 10, 10, 10, 10, 10, 260};

private:
    AtParseResult Parse(std::string_view line, ModuleModel& module) override;
};

/// `m_answer` is the address, without its quotes.
class CAtCmdSMSServiceCenter : public CAtCmdString {
public:
    CAtCmdSMSServiceCenter() : CAtCmdString("AT+CSCA?\r\n", "+CSCA: ") {}

private:
    AtParseResult Parse(std::string_view line, ModuleModel& module) override;
};

}  // namespace trv
