#include "sim/sms_filters.h"

namespace sim {

SmsFilters::SmsFilters(Modem& modem) {
    modem.On("*EECWMF", [this](const Command& command) {
        if (command.form != Command::Read)
            return Change(command);
        Reply reply;
        for (const auto& [index, filter] : m_filters)
            reply.lines.push_back(Print("*EECWMF: %d,%s", index, filter.c_str()));
        return reply;
    });
}

Reply SmsFilters::Change(const Command& command) {
    enum { Delete, Add, Clear };
    const int index = command.Number(1);
    if (command.Number(0) == Clear)
        m_filters.clear();
    else if (command.Number(0) == Add && index >= 1 && index <= 10)
        m_filters[index] = Print("\"%s\",\"%s\"", command.Text(2).c_str(), command.Text(3).c_str());
    else if (command.Number(0) != Delete || m_filters.erase(index) == 0)
        return Error();
    return Ok();
}

}  // namespace sim
