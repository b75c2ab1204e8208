#pragma once

#include "sim/modem.h"

namespace sim {

/// The relay store. A test message goes no further than into it.
class MessageRelay : public Feature {
public:
    struct Message {
        std::string address, data;
    };

    explicit MessageRelay(Modem& modem);
    void OnPowerOn() override { indicate = 0; }

    /// Stores and indicates a message.
    void Receive(Message message);

    std::map<int, Message> stored;
    std::vector<Message> sent;
    int indicate = 0;

private:
    Reply Read(const Command& command) const;

    Modem& m_modem;
};

}  // namespace sim
