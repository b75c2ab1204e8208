#pragma once

#include "sim/modem.h"

namespace sim {

/// Short messages in PDU mode: the two storages, sending, and the indications of what arrives.
class Sms : public Feature {
public:
    enum Status { Unread, Read, Unsent, Sent };
    struct Message {
        Status status;
        std::string pdu;    ///< Hexadecimal, from the service-centre address on.
        std::string alpha;  ///< The sender's name in the phonebook.
    };
    struct Storage {
        const char* name;
        size_t capacity;
        std::map<int, Message> messages;  ///< By index, from 1.

        /// At the first free index, which it returns; 0 when it is full.
        int Add(Message message);
    };

    explicit Sms(Modem& modem);
    void OnPowerOn() override;

    /// A message from the network. Returns its index in the receiving storage, or 0 when that is full.
    int Receive(const std::string& pdu);

    Storage phone{"ME", 255};
    Storage sim{"SM", 20};
    /// Every PDU that has gone to the network, which delivers those for the SIM's own number.
    std::vector<std::string> sent;
    /// The SMS-DELIVER that the network makes of a sent PDU, from the number that it went to.
    static std::string AsDelivered(const std::string& pdu);

private:
    Storage* Named(const std::string& name);
    Reply ChooseStorages(const Command& command);
    Reply ChooseIndications(const Command& command);
    Reply List(const Command& command);
    Reply ReadOne(const Command& command);
    Reply Delete(const Command& command);
    Reply SetStatus(const Command& command);
    Reply SendStored(const Command& command);
    Reply PromptForPdu(const Command& command, std::function<Reply(const std::string& pdu)> take);
    int Transmit(const std::string& pdu);

    Modem& m_modem;
    Storage* m_reading = nullptr;
    Storage* m_writing = nullptr;
    Storage* m_receiving = nullptr;
    bool m_indicateMessages = false;
    bool m_indicateStatusReports = false;
    int m_format = 0;
    int m_service = 1;
    int m_moreToSend = 0;
    int m_lastReference = 0;
};

}  // namespace sim
