/*
 * Answers the registration, operator and signal commands from plain fields, and sends unsolicited
 * lines when the outcome changes. The registration itself is not stored: Serving() works it out
 * anew from the radio, the SIM, the operator list and the chosen id, and the status texts build on
 * its result. A change of SIM or radio, or a new choice through +COPS, leads to Update(), which
 * compares each topic's text with the one last noted, reports the differences and then calls the
 * observers.
 */
#include "sim/network.h"

#include <algorithm>
#include <utility>

namespace sim {
namespace {

constexpr int kNoService = 30;

}  // namespace

// SimCard and Radio must already be among the modem's features, or Get() throws. The status
// functions read the topic's mode when they are called, not during construction.
Network::Network(Modem& modem)
    : m_modem(modem),
      m_card(*modem.Get<SimCard>().feature),
      m_radio(*modem.Get<Radio>().feature),
      m_cs{"+CREG", [this] { return Registration(Serving(), m_cs.mode); }},
      m_ps{"+CGREG", [this] { return Registration(IsRegistered(), m_ps.mode); }},
      m_service{"*ERINFO", [this] { return "1," + Services(); }},
      m_channel{"*E2CHAN", [this] { return Print("1,%s,%d", Bands().c_str(), Serving() ? megahertz : 0); }},
      m_signal{"+CIEV", [this] { return Print("2,%d", m_radio.IsOn() ? signal : 0); }} {
    m_card.observers.push_back([this] { Update(); });
    m_radio.observers.push_back([this] { Update(); });
    modem.On("+COPS", [this](const Command& command) { return SelectOperator(command); });
    modem.OnSetting("*EATTM", attachMode, 2);
    AddTopicCommands();
    AddSignalCommands();
}

void Network::AddTopicCommands() {
    // `read` is separate from the topic's status because the two can differ: with the default
    // fields and a serving network, *E2CHAN reports "1,0,1,2140" but reads back "0,0,1,10700"
    // after the mode. The handler keeps a reference to the topic, which therefore has to live as
    // long as the modem's handlers.
    const auto add = [this](Topic& topic, std::function<std::string()> read, const char* range) {
        m_modem.On(topic.name, [&topic, read, range](const Command& command) {
            if (command.form == Command::Read)
                return Answer(Print("%s: %d,%s", topic.name.c_str(), topic.mode, read().c_str()));
            if (command.form == Command::Test)
                return Answer(topic.name + ": " + range);
            if (command.Number(0) < 0 || command.Number(0) > 2)
                return Error();
            topic.mode = command.Number(0);
            // The mode can change the text itself: in mode 2, +CREG's "1" gains the area and the
            // cell. Noting the new form here keeps the next Update() from reporting that as a
            // change.
            topic.reported = topic.status();
            return Ok();
        });
    };
    add(m_cs, m_cs.status, "(0-2)");
    add(m_ps, m_ps.status, "(0-2)");
    add(
        m_service, [this] { return Services(); }, "(0-1),(0,1,2),(0,1,2,3)");
    add(
        m_channel, [this] { return Print("0,%s,%d", Bands().c_str(), channel); }, "(0-1),(0-1)");
}

void Network::AddSignalCommands() {
    m_modem.On("+CMER", [this](const Command& command) {
        m_signal.mode = command.Number(3) == 1;
        m_signal.reported = m_signal.status();
        return Ok();
    });
    m_modem.On("+CIND", [this](const Command&) {
        return Answer(Print("+CIND: 5,%d,0,0,%d,0,0,0,0,0,0,0", m_radio.IsOn() ? signal : 0, !!Serving()));
    });
    m_modem.On("*EMIBRR", [this](const Command& command) {
        if (command.form == Command::Read)
            return Answer(Print("*EMIBRR: %d,%d", signalInterval, signalLevel));
        signalInterval = command.Number(0);
        signalLevel = command.Number(1);
        return Ok();
    });
}

void Network::OnPowerOn() {
    // The operator chosen through +COPS and its name format are kept.
    for (Topic* topic : {&m_cs, &m_ps, &m_service, &m_channel, &m_signal})
        topic->mode = 0;
}

void Network::Update() {
    for (Topic* topic : {&m_cs, &m_ps, &m_service, &m_channel, &m_signal}) {
        const std::string status = topic->status();
        // The new text is noted even while reports are off, so such a change is not reported
        // later.
        if (std::exchange(topic->reported, status) != status && topic->mode)
            m_modem.Report(topic->name + ": " + status);
    }
    // They run even if no text has changed, so an observer has to bear repeated calls.
    for (const auto& observer : observers)
        observer();
}

// Null while the radio is off or the SIM is not ready, and also when the chosen id is no longer in
// the list. Without a choice, an IMSI that begins with 00102 selects "Other Network", and one that
// matches no operator gets the first in the list.
const Network::Operator* Network::Serving() const {
    if (!m_radio.IsOn() || !m_card.IsReady())
        return nullptr;
    for (const Operator& network : operators) {
        if (m_chosen.empty() ? IsHome(network) : network.id == m_chosen)
            return &network;
    }
    return m_chosen.empty() && !operators.empty() ? &operators.front() : nullptr;
}

// `registered` may be true only while Serving() gives a network, as it is dereferenced here. With
// packetService off, +CGREG therefore says 2, searching, while +CREG can still say 1 for home or 5
// for roaming.
std::string Network::Registration(bool registered, int mode) const {
    if (!registered)
        return m_radio.IsOn() && m_card.IsReady() ? "2" : "0";
    const std::string status = IsHome(*Serving()) ? "1" : "5";
    return mode == 2 ? Print("%s,\"%s\",\"%s\"", status.c_str(), lac.c_str(), cellId.c_str()) : status;
}

std::string Network::Services() const {
    return Serving() ? Print("%d,%d", gsmService, umtsService) : "0,0";
}

std::string Network::Bands() const {
    return Serving() ? Print("%d,%d", gsmBand, wcdmaBand) : "0,0";
}

Reply Network::Scan() const {
    if (!m_radio.IsOn())
        return CmeError(kNoService);
    std::string list;
    for (const Operator& network : operators) {
        // Serving() points into the same list, so comparing addresses finds the current network.
        list += Print("%s(%d,\"%s\",\"%s\",\"%s\",2)", list.empty() ? "" : ",", &network == Serving() ? 2 : 1,
                      network.longName.c_str(), network.shortName.c_str(), network.id.c_str());
    }
    return Answer("+COPS: " + list);
}

Reply Network::SelectOperator(const Command& command) {
    if (command.form == Command::Test)
        return Scan();
    if (command.form == Command::Read) {
        const Operator* network = Serving();
        if (!network)
            return Answer(Print("+COPS: %d", !m_chosen.empty()));
        const std::string names[] = {network->longName, network->shortName, network->id};
        return Answer(
            Print("+COPS: %d,%d,\"%s\",2", !m_chosen.empty(), m_nameFormat, names[m_nameFormat].c_str()));
    }

    const int mode = command.Number(0);
    // This only sets how the name is read back. The range check keeps m_nameFormat a valid index
    // into the three names above.
    if (mode == 3 && command.Number(1) >= 0 && command.Number(1) <= 2) {
        m_nameFormat = command.Number(1);
        return Ok();
    }
    if (mode != 0 && (mode != 1 || command.Number(1) != 2))
        return Error();
    const std::string id = command.Text(2);
    if (mode == 1 &&
        std::none_of(operators.begin(), operators.end(), [&](const auto& n) { return n.id == id; }))
        return CmeError(kNoService);
    // An empty id returns the choice to Serving().
    m_chosen = id;
    Update();
    return Ok();
}

}  // namespace sim
