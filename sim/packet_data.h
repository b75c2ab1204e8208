#pragma once

#include "sim/network.h"

namespace sim {

/// The internet account, the packet connection, and the network adapter that carries it to the PC.
class PacketData : public Feature {
public:
    struct Account {
        std::string apn, staticAddress, userName, password, protocols;
        bool operator==(const Account&) const = default;
    };
    enum State { Disconnected, Connected, Connecting };

    explicit PacketData(Modem& modem);
    void OnPowerOn() override;
    void OnPowerOff() override;

    /// The network ends the connection, and +CEER tells why. Cause 36 is a regular deactivation.
    void Drop(std::string report = " SM36");
    /// The network will turn the next attempt down.
    void RefuseNextConnection(std::string report) { m_refusal = std::move(report); }
    void AddTraffic(uint32_t sent, uint32_t received);
    /// What the adapter shows while connected, in place of the connection's address. Nothing ends that.
    void ForceAdapterAddress(std::optional<std::string> shown);

    State state = Disconnected;
    std::optional<Account> account;
    /// The second account, which the SUPL client uses.
    std::optional<Account> suplAccount;
    /// The network turns down every APN but these, if there are any.
    std::vector<std::string> knownApns;
    /// What the network assigns.
    std::string address = "10.64.64.64";
    std::string dns = "10.11.12.13 10.11.12.14";

private:
    Reply DefineContext(const Command& command);
    Reply SetLogin(const Command& command);
    Reply ControlConnection(const Command& command);
    void Activate();
    void ChangeState(State now, int cause = 0);
    std::string ConnectionAddress() const;
    void ShowAdapter();

    Modem& m_modem;
    Network& m_network;
    int m_reporting = 0;
    std::string m_lastReport = "No report available";
    std::optional<std::string> m_refusal, m_forcedAddress;
    uint32_t m_sent = 0, m_received = 0;
};

}  // namespace sim
