#pragma once

#include "installer/launcher/instructions.h"
#include "installer/launcher/platform_checks.h"

namespace trv::launcher {

/// Chooses the sub-installers that belong on this PC, and runs or schedules them.
class Installation {
public:
    Installation(const Package& package, const PlatformFacts& facts, const MiscSettings& misc);

    /// Bit n is set when the one at position n was chosen and failed. Positions from 30 on share bit 30.
    uint32_t Run(std::vector<SubInstaller> subInstallers);

private:
    bool IsMachineAccepted() const;
    bool FitsThisPc(SubInstaller& subInstaller) const;
    std::string Parameters(const SubInstaller& subInstaller) const;
    bool Install(const SubInstaller& subInstaller);

    const Package& m_package;
    const PlatformFacts& m_facts;
    const MiscSettings& m_misc;
    const bool m_machineAccepted;
    int m_scheduled = 0;
};

}  // namespace trv::launcher
