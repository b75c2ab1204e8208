#pragma once

#include "sim/modem.h"

namespace sim {

/// Taking new firmware over the transparent channel: first a configuration set, then the files. The next
/// restart activates it.
class Upgrade : public Feature {
public:
    enum State { Idle = 1, WantsFiles = 2, Receiving = 3, Installed = 4 };
    /// The command ids of the requests.
    enum Request { ConfigurationSet = 0x101, File = 0x102, LastFile = 0x103 };

    explicit Upgrade(Modem& modem);
    void OnPowerOn() override;

    /// Also reports it, if the PC has asked for that.
    void SetState(int state);
    /// The answer to AT*EEVINFO=4.
    Reply Information() const;

    bool supported = true;
    std::string revision = "R1";
    std::string customization = "operator.example;00101";
    /// One more line of the information.
    std::string remark;

private:
    void TakeRequest(int command, const std::string& body);

    Modem& m_modem;
    int m_state = Idle;
    bool m_reports = false;
    std::string m_newRevision;
};

}  // namespace sim
