#pragma once

// The AT commands for frequency bands, provisioned accounts, the phonebook and the transparent channel.

#include <array>

#include "Service/link/at_cmd.h"

namespace trv {

/// A set of frequency bands, as the module's two masks.
struct BandSet {
    /// 1 to 9 are the WCDMA bands of 3GPP; 32 to 36 are the GSM bands from 850 to 1900 MHz.
    static constexpr std::array<uint32_t, 13> kIds{1, 2, 3, 4, 5, 6, 8, 9, 32, 33, 34, 35, 36};

    /// Ignores an id that is no band.
    void AddBand(uint32_t id);
    bool Contains(uint32_t id) const;

    int32_t gsm = 0;
    int32_t wcdma = 0;
};

class CAtCmdReadSupportedAndEnabledFrequencyBands : public CAtCmd {
public:
    CAtCmdReadSupportedAndEnabledFrequencyBands() : CAtCmd("AT*E2BAND?\r\n", "*E2BAND:") {}

    BandSet m_listed;   ///< The first and third number of the answer.
    BandSet m_flagged;  ///< The second and fourth.

private:
    AtParseResult Parse(std::string_view line, ModuleModel& module) override;
};

/// Switches these bands on and all others off.
class CAtCmdEnableFrequencyBands : public CAtCmd {
public:
    explicit CAtCmdEnableFrequencyBands(const BandSet& bands);

private:
    AtParseResult Parse(std::string_view, ModuleModel&) override { return AT_PARSE_MORE; }
};

/// Which account provisioning has made the module's default.
class CAtCmdReadProvisionedAccount : public CAtCmd {
public:
    CAtCmdReadProvisionedAccount() : CAtCmd("AT*ENAP?\r\n", "*ENAP:") {}

    std::string m_defaultNapId;

private:
    AtParseResult Parse(std::string_view line, ModuleModel& module) override;
};

class CAtCmdReadProvisionedAccountInfo : public CAtCmd {
public:
    explicit CAtCmdReadProvisionedAccountInfo(std::string_view napId);

    std::string m_napId, m_name, m_apn, m_username, m_password, m_dns1, m_dns2, m_staticIP;
    /// The five flags of a profile, or empty when the account names no protocol.
    std::string m_authProtocols;

private:
    AtParseResult Parse(std::string_view line, ModuleModel& module) override;
    /// The name of the field that failed, or null.
    const char* ParseFields(std::string_view fields);
};

/// The longest fields that an entry of the phonebook takes.
class CAtCmdTestPhonebookRead : public CAtCmd {
public:
    CAtCmdTestPhonebookRead() : CAtCmd("AT+CPBR=?\r\n", "+CPBR:") {}

    int32_t m_numberLength = 0, m_textLength = 0, m_groupLength = 0, m_secondTextLength = 0, m_emailLength = 0;

private:
    AtParseResult Parse(std::string_view line, ModuleModel& module) override;
};

class CAtCmdTcSupport : public CAtCmd {
public:
    // The module wants this line end the other way round.
    CAtCmdTcSupport() : CAtCmd("AT*EETC=?\n\r", "*EETC:") {}

    bool m_tcSupported = false;

private:
    AtParseResult Parse(std::string_view line, ModuleModel& module) override;
};

/// Opens the transparent channel. Whatever line the module sends first ends the switch, as the module may
/// start on its frames instead of giving a final result.
class CAtCmdTcOpen : public CAtCmd {
public:
    CAtCmdTcOpen() : CAtCmd("AT*EETC=2\n\r") {}

private:
    AtParseResult Parse(std::string_view, ModuleModel&) override { return AT_PARSE_DONE; }
};

}  // namespace trv
