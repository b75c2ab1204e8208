#pragma once

#include "sim/modem.h"

namespace sim {

/// The settings that an operator sends over the air.
class Provisioning : public Feature {
public:
    struct Account {
        std::string napId, name, apn;
        int authentication = 0;  ///< 1 is PAP and 2 is CHAP.
        std::string user, password, dns, staticIp;
    };
    /// An account with no NAP id is not part of it.
    struct Document {
        std::string pin;
        Account data;
        std::string suplServer;
        Account supl;
    };

    explicit Provisioning(Modem& modem);
    void OnPowerOn() override { m_offerReports = m_installReports = 0; }

    /// Offers it to the PC, and installs it when that agrees with the right PIN.
    void Receive(int id, Document document);

    Document installed;
    /// Whether the network may ask for the position.
    int networkInitiated = 0;

private:
    Reply Decide(const Command& command);
    Reply ReadAccount(const std::string& napId) const;
    Reply ReadSupl(const Command& command);

    Modem& m_modem;
    std::map<int, Document> m_offered;
    int m_offerReports = 0;
    int m_installReports = 0;
};

}  // namespace sim
