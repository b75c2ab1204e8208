#pragma once

#include "sim/modem.h"

namespace sim {

/// The certificates of the servers that the modem trusts.
class Certificates : public Feature {
public:
    explicit Certificates(Modem& modem);
    void OnPowerOn() override { m_reports = 0; }

    /// A server has shown a certificate that is not installed: asks the PC, if it wants to be asked.
    void MeetUnknown(int messageId, int application);

    std::vector<std::string> installed;
    /// By message id, whether the PC trusts the server.
    std::map<int, bool> verdicts;

private:
    Reply Install(const std::string& digits, size_t announced);

    Modem& m_modem;
    int m_reports = 0;
};

}  // namespace sim
