// The list of all that the modem knows. A feature may use those before it in its constructor, and any later.

#include "sim/basics.h"

// SIM, radio and network.
#include "sim/network.h"

// The packet connection.
#include "sim/packet_data.h"

// Messages.

// GPS.

// Managing the module.

namespace sim {

void Modem::AddFeatures() {
    m_features.push_back(std::make_unique<Basics>(*this));

    // SIM, radio and network.
    m_features.push_back(std::make_unique<SimCard>(*this));
    m_features.push_back(std::make_unique<Radio>(*this));
    m_features.push_back(std::make_unique<Network>(*this));

    // The packet connection.
    m_features.push_back(std::make_unique<PacketData>(*this));

    // Messages.

    // GPS.

    // Managing the module.
}

}  // namespace sim
