#include "sim/certificates.h"

namespace sim {

Certificates::Certificates(Modem& modem) : m_modem(modem) {
    modem.OnSetting("*E2CERTUN", m_reports);
    modem.On("*E2CERTUNREPLY", [this](const Command& command) {
        if (command.arguments.size() != 2)
            return Error();
        verdicts[command.Number(0)] = command.Number(1) == 1;
        return Ok();
    });
    modem.On("*E2INSTALLCERT", [this](const Command& command) {
        const int announced = command.Number(0);
        if (announced <= 0)
            return Error();
        return m_modem.Prompt([this, announced](const std::string& data) { return Install(data, announced); });
    });
}

void Certificates::MeetUnknown(int messageId, int application) {
    if (m_reports)
        m_modem.Report(Print("*E2CERTUN: 1,%d,%d", messageId, application));
}

Reply Certificates::Install(const std::string& digits, size_t announced) {
    if (digits.size() != announced || digits.find_first_not_of("0123456789ABCDEF") != digits.npos)
        return CmeError(50);
    std::string& certificate = installed.emplace_back();
    for (size_t at = 0; at < digits.size(); at += 2)
        certificate += static_cast<char>(std::stoi(digits.substr(at, 2), nullptr, 16));
    return Ok();
}

}  // namespace sim
