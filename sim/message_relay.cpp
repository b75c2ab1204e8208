#include "sim/message_relay.h"

namespace sim {

MessageRelay::MessageRelay(Modem& modem) : m_modem(modem) {
    modem.OnSetting("*E2CRMI", indicate);
    modem.On("*E2CRMR", [this](const Command& command) { return Read(command); });
    modem.On("*E2CRMD",
             [this](const Command& command) { return stored.erase(command.Number(0)) ? Ok() : Error(); });
    for (const char* name : {"*E2CRMS", "*E2CRMT"}) {
        modem.On(name, [this](const Command& command) {
            const Message message{command.Text(1), command.Text(3)};
            if (command.Number(0) != std::ssize(message.address) ||
                command.Number(2) != std::ssize(message.data))
                return Error();
            command.name == "*E2CRMS" ? sent.push_back(message) : Receive(message);
            return Ok();
        });
    }
}

void MessageRelay::Receive(Message message) {
    const int index = stored.empty() ? 1 : stored.rbegin()->first + 1;
    stored[index] = std::move(message);
    if (indicate)
        m_modem.Report(Print("*E2CRMI: %d", index));
}

Reply MessageRelay::Read(const Command& command) const {
    if (command.form == Command::Read) {
        std::string indexes;
        for (const auto& message : stored)
            indexes += Print(",%d", message.first);
        return indexes.empty() ? Ok() : Answer("*E2CRMR: " + indexes.substr(1));
    }
    const auto found = stored.find(command.Number(0));
    if (found == stored.end())
        return Error();
    const auto& [address, data] = found->second;
    return Answer(
        Print("*E2CRMR: %zu, \"%s\", %zu, \"%s\"", address.size(), address.c_str(), data.size(), data.c_str()));
}

}  // namespace sim
