#pragma once

// The AT commands of the GPS receiver: its mode, its status, its position, the modes it has, its SUPL account,
// and the first step of sending it assistance data.

#include <array>
#include <optional>

#include "Service/link/at_cmd.h"
#include "Service/link/at_generic.h"

namespace trv {

/// The mode and the fix interval, and a third number that nobody uses.
class CAtCmdGPSControl : public CAtCmd {
public:
    CAtCmdGPSControl() : CAtCmd("AT*E2GPSCTL?\r\n", "*E2GPSCTL:") {}

    int32_t m_control1 = 0, m_control2 = 0, m_control3 = 0;

private:
    AtParseResult Parse(std::string_view line, ModuleModel& module) override;
};

class CAtCmdGPSStatus : public CAtCmd {
public:
    /// The older module answers with three numbers only; `olderMode` is then the mode that it was last set
    /// to, as far as the status goes: 2 LTO, 1 standalone, 0 neither.
    explicit CAtCmdGPSStatus(std::optional<int32_t> olderMode = std::nullopt)
        : CAtCmd("AT*E2GPSSTAT?\r\n", "*E2GPSSTAT:"), m_olderMode(olderMode) {}

    /// Unused, the status, the tracking status, the mode and the module's fallback status.
    int32_t m_status1 = 0, m_status2 = 0, m_status3 = 0, m_status4 = 0, m_status5 = 0;

private:
    AtParseResult Parse(std::string_view line, ModuleModel& module) override;

    std::optional<int32_t> m_olderMode;
};

class CAtCmdGPSPosition : public CAtCmd {
public:
    CAtCmdGPSPosition() : CAtCmd("AT*E2GPSPOS?\r\n", "*E2GPSPOS:") {}

    int32_t m_valid = 0;
    double m_latitude = 0;
    char m_latitudeHemi = 0;
    double m_longitude = 0;
    char m_longitudeHemi = 0;
    int32_t m_altitude = 0, m_horizontalUncert = 0, m_verticalUncert = 0;

private:
    AtParseResult Parse(std::string_view line, ModuleModel& module) override;
    /// The message of the field that failed, or null.
    const char* ParsePosition(std::string_view fields);
};

/// Which of the modes 1 to 4 the module has, from a range such as " (1-4)" or a list such as " (1,3)".
class CAtCmdGSPSupport : public CAtCmdString {
public:
    CAtCmdGSPSupport() : CAtCmdString("AT*E2GPSCTL=?\r\n", "*E2GPSCTL:") {}

    bool IsSupported(int32_t mode) const { return mode >= 1 && mode <= 4 && m_modeSupported[mode - 1]; }

    std::array<bool, 4> m_modeSupported{};

private:
    AtParseResult Parse(std::string_view line, ModuleModel& module) override;
    bool ParseModes(std::string_view modes);
    void Mark(int32_t mode);
};

class CAtCmdGPSSuplReadSettings : public CAtCmd {
public:
    CAtCmdGPSSuplReadSettings() : CAtCmd("AT*E2GPSSUPL?\r\n", "*E2GPSSUPL:") {}

    const std::string& GetFqdn() const { return m_fqdn; }
    const std::string& GetNapId() const { return m_suplNapId; }

    int32_t m_accountId = 0;
    std::string m_fqdn;       ///< At most 99 characters.
    std::string m_suplNapId;  ///< At most 9.

private:
    AtParseResult Parse(std::string_view line, ModuleModel& module) override;
};

/// Announces a block of assistance data of `length` bytes; the module asks for it with its prompt, and the
/// owner then sends it as a CAtCmdBinary.
class CAtCmdGpsEEData : public CAtCmd {
public:
    CAtCmdGpsEEData(size_t length, int32_t number, std::string_view prefix = kAtPrompt);

private:
    AtParseResult Parse(std::string_view line, ModuleModel& module) override;
};

}  // namespace trv
