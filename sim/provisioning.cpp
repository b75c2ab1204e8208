#include "sim/provisioning.h"

namespace sim {

Provisioning::Provisioning(Modem& modem) : m_modem(modem) {
    modem.OnSetting("*E2PROV", m_offerReports);
    modem.OnSetting("*E2PROVIND", m_installReports);
    modem.On("*E2PROVA", [this](const Command& command) { return Decide(command); });
    modem.On("*E2NAPPROV", [this](const Command& command) { return ReadAccount(command.Text(0)); });
    modem.On("*E2GPSSUPL", [this](const Command& command) { return ReadSupl(command); });
    modem.OnSetting("*E2GPSSUPLNI", networkInitiated);
}

void Provisioning::Receive(int id, Document document) {
    if (m_offerReports)
        m_modem.Report(Print("*E2PROV: 1,%d,%d", id, !document.pin.empty()));
    m_offered[id] = std::move(document);
}

Reply Provisioning::Decide(const Command& command) {
    const auto offer = m_offered.extract(command.Number(0));
    if (!offer)
        return Error();
    const bool install = command.Number(1) == 1 && command.Text(2) == offer.mapped().pin;
    if (install)
        installed = offer.mapped();
    if (m_installReports)
        m_modem.Report(Print("*E2PROVIND: 1,%d,%d", offer.key(), install));
    return Ok();
}

Reply Provisioning::ReadAccount(const std::string& napId) const {
    for (const Account* a : {&installed.data, &installed.supl}) {
        if (!napId.empty() && a->napId == napId)
            return Answer(Print(R"(*E2NAPPROV: "%s","%s","%s",%d,"%s","%s","%s","%s")", napId.c_str(),
                                a->name.c_str(), a->apn.c_str(), a->authentication, a->user.c_str(),
                                a->password.c_str(), a->dns.c_str(), a->staticIp.c_str()));
    }
    return Error();
}

Reply Provisioning::ReadSupl(const Command& command) {
    if (command.form == Command::Test)
        return Answer(R"(*E2GPSSUPL: (0-1),(0-10),"fqdn",(0-1),"napid")");
    // Off, or on with the account's number, the server and whether the network may ask.
    if (command.form == Command::Set && command.Number(0) == 0 && command.arguments.size() == 1) {
        installed.suplServer.clear();
        return Ok();
    }
    if (command.form == Command::Set && command.Number(0) == 1 && command.arguments.size() == 4 &&
        !command.Text(2).empty()) {
        installed.suplServer = command.Text(2);
        return Ok();
    }
    if (command.form != Command::Read)
        return Error();
    // Active, the account's number, the server, network-initiated positioning, and the account's NAP id.
    return Answer(Print(R"(*E2GPSSUPL: %d,%d,"%s",1,"%s")", !installed.suplServer.empty(),
                        installed.supl.napId.empty() ? 0 : 1, installed.suplServer.c_str(),
                        installed.supl.napId.c_str()));
}

}  // namespace sim
