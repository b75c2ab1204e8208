#include "installer/launcher/installation.h"

#include <algorithm>

#include "installer/launcher/programs.h"
#include "installer/launcher/run_once.h"
#include "installer/launcher/texts.h"

namespace trv::launcher {
namespace {

constexpr size_t kLastFailureBit = 30;

}  // namespace

Installation::Installation(const Package& package, const PlatformFacts& facts, const MiscSettings& misc)
    : m_package(package), m_facts(facts), m_misc(misc), m_machineAccepted(IsMachineAccepted()) {}

uint32_t Installation::Run(std::vector<SubInstaller> subInstallers) {
    uint32_t failures = 0;
    for (size_t position = 0; position < subInstallers.size(); ++position) {
        SubInstaller& each = subInstallers[position];
        if (!FitsThisPc(each) || !m_machineAccepted) {
            m_package.Debug("PnP ID Not found: %s OR OS Not supported: %s\n", each.pnpEntry, each.osEntry);
            continue;
        }
        m_package.Debug("PnP ID  found: %s\n", each.pnpEntry);
        if (!Install(each))
            failures |= 1u << std::min(position, kLastFailureBit);
    }
    return failures;
}

bool Installation::IsMachineAccepted() const {
    const std::string& allowed = m_misc.allowedMachineId;
    if (allowed == "ANY" || allowed.empty() || allowed == m_facts.machineId)
        return true;
    m_package.Debug(
        "The Machine ID of this machine does not match the Machine ID(s) requested in the INI file:: [%s]. Will NOT call any installers.\n",
        allowed);
    if (m_package.debugMode)
        m_package.log.WriteLine(
            "The Machine ID of this machine does not match the Machine ID(s) requested in the INI file. Will NOT call any installers.\n");
    return false;
}

bool Installation::FitsThisPc(SubInstaller& subInstaller) const {
    const auto osFits = [&] { return IsOsSupported(m_package, subInstaller.osEntry); };
    return std::ranges::any_of(PnpTokens(subInstaller.pnpEntry), [&](const std::string& token) {
        // The BIOS knows of a module even while it is switched off and so not among the devices.
        return (IsAnyToken(m_package, token) && osFits()) ||
               (!m_misc.skipBiosMatch && ContainsNoCase(m_facts.biosDeviceId, token) && osFits()) ||
               (FindPresentDevice(token) && osFits());
    });
}

std::string Installation::Parameters(const SubInstaller& subInstaller) const {
    std::string parameters = subInstaller.commandLine;
    if (!m_facts.gpsSupported)
        parameters += ' ' + subInstaller.gpsDisable;
    if (ContainsNoCase(m_misc.selectiveSuspendMachineIds, m_facts.machineId)) {
        m_package.Debug("Adding Selective Suspend Disabling Parameter\n");
        parameters += ' ' + subInstaller.selectiveSuspendOption;
    } else {
        m_package.Debug("NOT Adding Selective Suspend Disabling Parameter\n");
    }
    return parameters;
}

bool Installation::Install(const SubInstaller& subInstaller) {
    if (ContainsNoCase(subInstaller.path, "RunOnce")) {
        const bool scheduled = ScheduleRunOnce(m_package, subInstaller.commandLine, m_scheduled + 1);
        m_scheduled += scheduled;
        return scheduled;
    }
    std::string path = ToUpper(subInstaller.path);
    if (HasBrace(path))
        path = m_package.Path(StripBraces(path));
    return RunSubInstaller(m_package, path, Parameters(subInstaller)) == Outcome::Passed;
}

}  // namespace trv::launcher
