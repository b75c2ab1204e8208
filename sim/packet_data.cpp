/*
 * Keeps two accounts and runs one packet connection through Disconnected, Connecting and
 * Connected. *ENAP starts it and gets its OK at once; a timer then calls Activate(), which
 * connects or drops. Changes made by commands, by the timer or by a lost registration go through
 * ChangeState(), which refreshes the PC's adapter entry and reports if *E2NAP is on. Loss of power
 * sets the state directly instead.
 */
#include "sim/packet_data.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "sim/provisioning.h"

namespace sim {
namespace {

constexpr char kNoAddress[] = "0.0.0.0";
constexpr uint32_t kActivationMs = 5;

/// Nothing unless it is UCS2 of Latin-1 characters.
std::optional<std::string> FromUcs2(const std::string& hex) {
    // This also keeps std::stoi from throwing on something that is not hex.
    if (hex.size() % 4 != 0 || hex.find_first_not_of("0123456789ABCDEF") != hex.npos)
        return std::nullopt;
    std::string text;
    for (size_t at = 0; at < hex.size(); at += 4) {
        const int unit = std::stoi(hex.substr(at, 4), nullptr, 16);
        if (unit > 0xFF)
            return std::nullopt;
        text += static_cast<char>(unit);
    }
    return text;
}

}  // namespace

// Network must already be among the modem's features, or Get() throws.
PacketData::PacketData(Modem& modem) : m_modem(modem), m_network(*modem.Get<Network>().feature) {
    // This runs at each Network::Update(); Drop() does nothing if there is no connection to end.
    m_network.observers.push_back([this] {
        if (!m_network.IsRegistered())
            Drop("GMM10");
    });
    modem.OnSetting("*E2NAP", m_reporting);
    // Deleting is refused unless disconnected, because Activate() uses the account without
    // checking that it exists.
    modem.On("*EIAD", [this](const Command& command) {
        // The older module can only delete all accounts at once.
        if (state != Disconnected || command.Number(0) < 0 || (m_modem.IsOlder() && command.Number(0) != 0))
            return Error();
        // 0 deletes all of them.
        if (command.Number(0) != 2)
            account.reset();
        if (command.Number(0) != 1)
            suplAccount.reset();
        return Ok();
    });
    modem.On("+CGDCONT", [this](const Command& command) { return DefineContext(command); });
    modem.On("*EIAAUW", [this](const Command& command) { return SetLogin(command); });
    modem.On("*ENAP", [this](const Command& command) { return ControlConnection(command); });
    modem.On("+CGPADDR", [this](const Command&) {
        return account ? Answer(Print("+CGPADDR: 1,\"%s\"", ConnectionAddress().c_str())) : Ok();
    });
    modem.On("+CEER", [this](const Command&) { return Answer("+CEER: " + m_lastReport); });
}

// The accounts and the last +CEER report outlast a reset.
void PacketData::OnPowerOn() {
    m_reporting = 0;
    m_sent = m_received = 0;
    ShowAdapter();
}

void PacketData::OnPowerOff() {
    // No report is sent, and +CEER keeps its earlier reason. A pending Activate() is lost with the
    // power, and OnPowerOn() renews the adapter entry.
    state = Disconnected;
}

// The account is replaced as a whole, so its login is gone and *EIAAUW has to come afterwards.
Reply PacketData::DefineContext(const Command& command) {
    if (command.Number(0) == 2) {
        const bool ipv4 = command.Text(1) == "IP" && command.arguments.size() == 6;
        if (!ipv4 && (command.Text(1) != "IPV6" || command.arguments.size() != 3))
            return Error();
        suplAccount = Account{.apn = command.Text(2)};
        return Ok();
    }
    if (command.Number(0) != 1 || command.Text(1) != "IP" || command.arguments.size() != 6)
        return Error();
    account = {.apn = command.Text(2), .staticAddress = command.Text(3) == kNoAddress ? "" : command.Text(3)};
    return Ok();
}

Reply PacketData::SetLogin(const Command& command) {
    const bool ucs2 = m_modem.characterSet == "UCS2";
    const auto userName = ucs2 ? FromUcs2(command.Text(2)) : command.Text(2);
    const auto password = ucs2 ? FromUcs2(command.Text(3)) : command.Text(3);
    // Any number but 2 selects the first account here, but the check below refuses all except 1
    // and 2 before anything is written.
    std::optional<Account>& which = command.Number(0) == 2 ? suplAccount : account;
    if (!which || (command.Number(0) != 1 && command.Number(0) != 2) || !userName || !password ||
        command.Text(4).size() != 5)
        return Error();
    which->userName = *userName;
    which->password = *password;
    which->protocols = command.Text(4);
    return Ok();
}

Reply PacketData::ControlConnection(const Command& command) {
    if (command.form == Command::Read)
        return Answer(
            Print("*ENAP: %d,\"%s\"", state, m_modem.Get<Provisioning>()->installed.data.napId.c_str()));
    if (command.Number(0) == 0) {
        Drop();
        return Ok();
    }
    if (command.Number(0) != 1 || command.Number(1) != 1 || !account || state != Disconnected ||
        !m_network.IsRegistered())
        return Error();
    // A report made in a handler waits for the final result, so the PC sees OK, then "*E2NAP: 2",
    // and "*E2NAP: 1" once Activate() succeeds.
    ChangeState(Connecting);
    m_modem.After(kActivationMs, [this] { Activate(); });
    return Ok();
}

void PacketData::Activate() {
    // The connection may have been dropped during the delay.
    if (state != Connecting)
        return;
    // Taking the refusal out makes it count for one attempt. It goes before the APN check, which
    // accepts any APN while knownApns is empty.
    if (const auto refusal = std::exchange(m_refusal, std::nullopt))
        Drop(*refusal);
    else if (!knownApns.empty() && std::ranges::count(knownApns, account->apn) == 0)
        Drop(" SM27");
    else
        ChangeState(Connected);
}

void PacketData::Drop(std::string report) {
    // Without this, a second drop would overwrite the reason that +CEER gives and send another
    // report.
    if (state == Disconnected)
        return;
    int cause = 0;
    // " SM27" yields 27 and the report "*E2NAP: 0,27". "GMM10" does not match, so the cause stays
    // 0 and the report is just "*E2NAP: 0".
    std::sscanf(report.c_str(), " SM%d", &cause);
    m_lastReport = "Deactivation cause " + report;
    ChangeState(Disconnected, cause);
}

void PacketData::ChangeState(State now, int cause) {
    state = now;
    // ShowAdapter() reads the state, so this has to follow the assignment.
    ShowAdapter();
    if (m_reporting)
        m_modem.Report(cause ? Print("*E2NAP: %d,%d", now, cause) : Print("*E2NAP: %d", now));
}

std::string PacketData::ConnectionAddress() const {
    if (state != Connected)
        return kNoAddress;
    return account && !account->staticAddress.empty() ? account->staticAddress : address;
}

void PacketData::AddTraffic(uint32_t sent, uint32_t received) {
    m_sent += sent;
    m_received += received;
    ShowAdapter();
}

void PacketData::ForceAdapterAddress(std::optional<std::string> shown) {
    m_forcedAddress = std::move(shown);
    ShowAdapter();
}

// Rebuilds the whole entry, so the address and DNS lines vanish once the state is no longer
// Connected. A forced address shows up only here; +CGPADDR still gives the connection's own.
void PacketData::ShowAdapter() {
    std::string adapter =
        Print("[[adapter]]\ndescription = \"Mobile Broadband Network Adapter\"\ntx = %u\nrx = %u\n", m_sent,
              m_received);
    if (state == Connected)
        adapter += Print("address = \"%s\"\ndns = \"%s\"\n",
                         m_forcedAddress.value_or(ConnectionAddress()).c_str(), dns.c_str());
    m_modem.SetDevice("network adapter", std::move(adapter));
}

}  // namespace sim
