#pragma once

#include "sim/modem.h"

namespace sim {

/// The filters for messages that wake the PC.
class SmsFilters : public Feature {
public:
    explicit SmsFilters(Modem& modem);

private:
    Reply Change(const Command& command);

    /// The user data and the address of each, quoted.
    std::map<int, std::string> m_filters;
};

}  // namespace sim
