#pragma once

#include "sim/radio.h"
#include "sim/sim_card.h"

namespace sim {

/// The networks in reach, and the registration with one of them. It registers as soon as the radio is on and
/// the SIM ready. After changing a field of a modem that is running, call Update().
class Network : public Feature {
public:
    explicit Network(Modem& modem);
    void OnPowerOn() override;

    /// Reports what has changed.
    void Update();
    /// For packet service.
    bool IsRegistered() const { return packetService && Serving(); }

    struct Operator {
        std::string longName, shortName, id;
    };
    /// Unless it is told which, it takes the SIM's home network, or else the first.
    std::vector<Operator> operators = {{"Test Network", "Test", "00101"}, {"Other Network", "Other", "00102"}};
    bool packetService = true;
    int attachMode = 0;

    std::string lac = "00A1", cellId = "0001B2C3";
    int gsmService = 0, umtsService = 2;
    int gsmBand = 0, wcdmaBand = 1, channel = 10700, megahertz = 2140;
    int signal = 4;
    int signalInterval = 0, signalLevel = 0;

    /// Called when IsRegistered() may have changed.
    std::vector<std::function<void()>> observers;

private:
    /// Something that is reported when it changes, while its reports are on.
    struct Topic {
        std::string name;
        std::function<std::string()> status;
        int mode = 0;
        std::string reported;
    };
    const Operator* Serving() const;
    bool IsHome(const Operator& network) const { return m_card.imsi.starts_with(network.id); }
    std::string Registration(bool registered, int mode) const;
    std::string Services() const;
    std::string Bands() const;
    Reply SelectOperator(const Command& command);
    Reply Scan() const;
    void AddTopicCommands();
    void AddSignalCommands();

    Modem& m_modem;
    SimCard& m_card;
    Radio& m_radio;
    Topic m_cs, m_ps, m_service, m_channel, m_signal;
    std::string m_chosen;
    int m_nameFormat = 0;
};

}  // namespace sim
