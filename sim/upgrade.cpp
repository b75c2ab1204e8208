#include "sim/upgrade.h"

#include "sim/basics.h"
#include "sim/transparent_channel.h"

namespace sim {

Upgrade::Upgrade(Modem& modem) : m_modem(modem) {
    modem.On("*EEUSTATE", [this](const Command& command) {
        m_reports = supported && command.Number(0) == 1;
        return supported ? Ok() : Error();
    });
    modem.Get<TransparentChannel>()->onRequest = std::bind_front(&Upgrade::TakeRequest, this);
}

void Upgrade::OnPowerOn() {
    if (m_state == Installed)
        revision = m_newRevision;
    m_state = Idle;
    m_reports = false;
}

void Upgrade::SetState(int state) {
    m_state = state;
    if (m_reports)
        m_modem.Get<TransparentChannel>()->ReportWhenClosed(Print("*EEUSTATE: 1,%d", state));
}

Reply Upgrade::Information() const {
    return {{"Model.................... " + m_modem.Get<Basics>()->model,
             "Network Customization.... " + customization, "Config. Set Revision..... " + revision,
             Print("Upgrade State............ %d", m_state), remark}};
}

void Upgrade::TakeRequest(int command, const std::string& body) {
    if (command == ConfigurationSet) {
        m_newRevision = body;
        SetState(WantsFiles);
    } else if (command == File && m_state == WantsFiles) {
        SetState(Receiving);
    } else if (command == LastFile && m_state == Receiving) {
        SetState(Installed);
    }
}

}  // namespace sim
