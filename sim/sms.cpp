#include "sim/sms.h"

#include <strings.h>

#include <array>
#include <cstdlib>

#include "sim/sim_card.h"

namespace sim {
namespace {

constexpr int kNotAllowed = 302;
constexpr int kInvalidPdu = 304;
constexpr int kInvalidIndex = 321;
constexpr int kMemoryFull = 322;
constexpr int kAll = 4;
constexpr char kTimeStamp[] = "12304050607000";

size_t OctetAt(const std::string& pdu, size_t offset) {
    return offset < pdu.size() ? std::strtoul(pdu.substr(offset, 2).c_str(), nullptr, 16) : 0;
}

std::string Tpdu(const std::string& pdu) {
    return pdu.substr(std::min(pdu.size(), 2 + 2 * OctetAt(pdu, 0)));
}

/// The information lines for a message, after what `start` has of the first. Showing it marks it as read.
void Show(Reply& reply, const std::string& start, Sms::Message& message) {
    const std::string alpha = message.alpha.empty() ? "" : '"' + message.alpha + '"';
    reply.lines.push_back(start +
                          Print("%d,%s,%zu", message.status, alpha.c_str(), Tpdu(message.pdu).size() / 2));
    reply.lines.push_back(message.pdu);
    if (message.status == Sms::Unread)
        message.status = Sms::Read;
}

/// The address field for an international number.
std::string AddressField(const std::string& number) {
    if (number.empty())
        return "";
    std::string field = Print("%02zX91", number.size() - 1);
    for (size_t i = 1; i < number.size(); i += 2)
        field += {i + 1 < number.size() ? number[i + 1] : 'F', number[i]};
    return field;
}

}  // namespace

int Sms::Storage::Add(Message message) {
    if (messages.size() >= capacity)
        return 0;
    int index = 1;
    while (messages.contains(index))
        ++index;
    messages[index] = std::move(message);
    return index;
}

Sms::Sms(Modem& modem) : m_modem(modem) {
    OnPowerOn();
    modem.OnSetting("+CMGF", m_format, 0);
    modem.OnSetting("+CGSMS", m_service, 3);
    modem.OnSetting("+CMMS", m_moreToSend, 2);
    for (const auto& [name, handler] : {std::pair{"+CPMS", &Sms::ChooseStorages},
                                        {"+CNMI", &Sms::ChooseIndications},
                                        {"+CMGL", &Sms::List},
                                        {"+CMGR", &Sms::ReadOne},
                                        {"+CMGD", &Sms::Delete},
                                        {"+CMSS", &Sms::SendStored},
                                        {"*E2CMGA", &Sms::SetStatus}})
        modem.On(name, std::bind_front(handler, this));

    modem.On("+CMGS", [this](const Command& command) {
        return PromptForPdu(
            command, [this](const std::string& pdu) { return Answer(Print("+CMGS: %d", Transmit(pdu))); });
    });
    modem.On("+CMGW", [this](const Command& command) {
        return PromptForPdu(command, [this](const std::string& pdu) {
            const int index = m_writing->Add({Unsent, pdu});
            return index ? Answer(Print("+CMGW: %d", index)) : CmsError(kMemoryFull);
        });
    });
}

void Sms::OnPowerOn() {
    m_reading = m_writing = m_receiving = &sim;
    m_indicateMessages = m_indicateStatusReports = false;
}

int Sms::Receive(const std::string& pdu) {
    const int index = m_receiving->Add({Unread, pdu});
    if (index && m_indicateMessages)
        m_modem.Report(Print("+CMTI: \"%s\",%d", m_receiving->name, index));
    return index;
}

Sms::Storage* Sms::Named(const std::string& name) {
    for (Storage* storage : {&phone, &sim}) {
        if (strcasecmp(name.c_str(), storage->name) == 0)
            return storage;
    }
    return nullptr;
}

Reply Sms::ChooseStorages(const Command& command) {
    Storage** chosen[] = {&m_reading, &m_writing, &m_receiving};
    if (command.arguments.size() > std::size(chosen))
        return Error();
    for (size_t i = 0; i < command.arguments.size(); ++i) {
        if (!Named(command.Text(i)))
            return CmsError(kNotAllowed);
        *chosen[i] = Named(command.Text(i));
    }
    std::string fields;
    for (Storage** storage : chosen) {
        if (command.form == Command::Read)
            fields += Print(",\"%s\"", (*storage)->name);
        fields += Print(",%zu,%zu", (*storage)->messages.size(), (*storage)->capacity);
    }
    return Answer("+CPMS: " + fields.substr(1));
}

Reply Sms::ChooseIndications(const Command& command) {
    if (command.arguments.size() != 5)
        return Error();
    m_indicateMessages = command.Number(1) == 1;
    m_indicateStatusReports = command.Number(3) == 1;
    return Ok();
}

Reply Sms::List(const Command& command) {
    const int wanted = command.Number(0);
    if (wanted < 0 || wanted > kAll)
        return CmsError(kNotAllowed);
    Reply reply;
    for (auto& [index, message] : m_reading->messages) {
        if (wanted == kAll || wanted == message.status)
            Show(reply, Print("+CMGL: %d,", index), message);
    }
    return reply;
}

Reply Sms::ReadOne(const Command& command) {
    const auto found = m_reading->messages.find(command.Number(0));
    if (found == m_reading->messages.end())
        return CmsError(kInvalidIndex);
    Reply reply;
    Show(reply, "+CMGR: ", found->second);
    return reply;
}

Reply Sms::Delete(const Command& command) {
    const int flag = command.Number(1);
    if (flag <= 0)
        return m_reading->messages.erase(command.Number(0)) ? Ok() : CmsError(kInvalidIndex);
    // The lowest flag that takes an unread, a read, an unsent and a sent message.
    std::erase_if(m_reading->messages, [flag](const auto& place) {
        return flag >= std::array{4, 1, 3, 2}[place.second.status];
    });
    return Ok();
}

Reply Sms::SetStatus(const Command& command) {
    // The older module is not told the storage.
    const int status = command.Number(2);
    if (command.Number(0) != 1 || status < 0 || status > Sent ||
        command.arguments.size() != (m_modem.IsOlder() ? 3u : 4u))
        return Error();
    Storage& storage = m_modem.IsOlder() ? *m_reading : command.Number(3) == 0 ? sim : phone;
    const auto found = storage.messages.find(command.Number(1));
    if (found == storage.messages.end())
        return CmsError(kInvalidIndex);
    found->second.status = static_cast<Status>(status);
    return Ok();
}

Reply Sms::SendStored(const Command& command) {
    const auto found = m_writing->messages.find(command.Number(0));
    if (found == m_writing->messages.end())
        return CmsError(kInvalidIndex);
    found->second.status = Sent;
    return Answer(Print("+CMSS: %d", Transmit(found->second.pdu)));
}

Reply Sms::PromptForPdu(const Command& command, std::function<Reply(const std::string&)> take) {
    const int length = command.Number(0);
    if (length <= 0 || length > 164)
        return CmsError(kInvalidPdu);
    return m_modem.Prompt([length, take](const std::string& pdu) {
        const bool hexadecimal = pdu.find_first_not_of("0123456789ABCDEFabcdef") == pdu.npos;
        return hexadecimal && std::ssize(Tpdu(pdu)) == 2 * length ? take(pdu) : CmsError(kInvalidPdu);
    });
}

namespace {

/// The fields of an SMS-SUBMIT that the network looks at.
struct Submit {
    size_t firstOctet;
    std::string address;   ///< As the PDU has it: length, type and semi-octets.
    std::string delivery;  ///< The SMS-DELIVER of it, from the same address; empty when the PDU is cut short.
};

Submit Parse(const std::string& pdu) {
    // First octet, reference, address, protocol, coding, validity, user data.
    const std::string submit = Tpdu(pdu);
    const size_t firstOctet = OctetAt(submit, 0);
    const size_t addressSize = 4 + (OctetAt(submit, 4) + 1) / 2 * 2;
    const size_t validitySize = (firstOctet & 0x18) == 0 ? 0 : (firstOctet & 0x18) == 0x10 ? 2 : 14;
    const size_t userData = 4 + addressSize + 4 + validitySize;
    if (submit.size() < userData)
        return {firstOctet};
    return {firstOctet, submit.substr(4, addressSize),
            Print("00%02zX", (firstOctet & 0xC0) | 0x04) + submit.substr(4, addressSize + 4) + kTimeStamp +
                submit.substr(userData)};
}

}  // namespace

std::string Sms::AsDelivered(const std::string& pdu) {
    return Parse(pdu).delivery;
}

/// Plays the service centre. Returns the message reference.
int Sms::Transmit(const std::string& pdu) {
    sent.push_back(pdu);
    m_lastReference = (m_lastReference + 1) % 256;

    const auto [firstOctet, address, delivery] = Parse(pdu);
    if (delivery.empty())
        return m_lastReference;
    if (address == AddressField(m_modem.Get<SimCard>()->ownNumber))
        Receive(delivery);
    if (firstOctet & 0x20 && m_indicateStatusReports) {
        const std::string report = Print("06%02X", m_lastReference) + address + kTimeStamp + kTimeStamp + "00";
        m_modem.Report(Print("+CDS: %zu\r\n", report.size() / 2) + report);
    }
    return m_lastReference;
}

}  // namespace sim
