// The list of all that the modem knows. A feature may use those before it in its constructor, and any later.

#include "sim/basics.h"
#include "sim/versions.h"

// SIM, radio and network.
#include "sim/network.h"

// The packet connection.
#include "sim/packet_data.h"

// Messages.
#include "sim/message_relay.h"
#include "sim/sms.h"
#include "sim/sms_filters.h"

// GPS.
#include "sim/gps.h"
#include "sim/predictive_data.h"

// Managing the module.
#include "sim/bands.h"
#include "sim/certificates.h"
#include "sim/phonebook.h"
#include "sim/provisioning.h"
#include "sim/transparent_channel.h"
#include "sim/upgrade.h"
#include "sim/wake.h"

namespace sim {

void Modem::AddFeatures() {
    m_features.push_back(std::make_unique<Basics>(*this));
    m_features.push_back(std::make_unique<Versions>(*this));

    // SIM, radio and network.
    m_features.push_back(std::make_unique<SimCard>(*this));
    m_features.push_back(std::make_unique<Radio>(*this));
    m_features.push_back(std::make_unique<Network>(*this));

    // The packet connection.
    m_features.push_back(std::make_unique<PacketData>(*this));

    // Messages.
    m_features.push_back(std::make_unique<Sms>(*this));
    m_features.push_back(std::make_unique<SmsFilters>(*this));
    m_features.push_back(std::make_unique<MessageRelay>(*this));

    // GPS.
    m_features.push_back(std::make_unique<Gps>(*this));
    m_features.push_back(std::make_unique<PredictiveData>(*this));

    // Managing the module.
    m_features.push_back(std::make_unique<Bands>(*this));
    m_features.push_back(std::make_unique<Certificates>(*this));
    m_features.push_back(std::make_unique<Phonebook>(*this));
    m_features.push_back(std::make_unique<Provisioning>(*this));
    m_features.push_back(std::make_unique<TransparentChannel>(*this));
    m_features.push_back(std::make_unique<Upgrade>(*this));
    m_features.push_back(std::make_unique<WakeUp>(*this));
}

}  // namespace sim
