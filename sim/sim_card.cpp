#include "sim/sim_card.h"

namespace sim {
namespace {

constexpr int kNotAllowed = 3;
constexpr int kNotInserted = 10;
constexpr int kPinRequired = 11;
constexpr int kPukRequired = 12;
constexpr int kWrongPassword = 16;

}  // namespace

SimCard::SimCard(Modem& modem) : m_modem(modem) {
    modemLocks["PS"] = {"4321", 3};
    for (const char* facility : {"PN", "PU", "SP", "PC"})
        modemLocks[facility] = {"87654321", 10};

    modem.OnSetting("*EPEE", m_reportReady);
    modem.OnSetting("*EESIMSWAP", m_reportSwap);
    modem.OnSetting("*ESTKS", m_toolkit);
    const auto needsCard = [this](const char* name, Modem::Handler handler) {
        m_modem.On(name, [this, handler](const Command& command) {
            return inserted ? handler(command) : CmeError(kNotInserted);
        });
    };
    needsCard("+CPIN", [this](const Command& command) { return EnterPassword(command); });
    needsCard("+CLCK", [this](const Command& command) { return FacilityLock(command); });
    needsCard("+CPWD", [this](const Command& command) { return ChangePassword(command); });
    needsCard("*EPIN", [this](const Command&) { return Attempts(); });
    needsCard("+CRSM", [this](const Command& command) { return AccessFile(command); });
    AddCardCommands();
}

void SimCard::OnCard(std::string name, Modem::Handler handler) {
    m_modem.On(std::move(name),
               [this, handler](const Command& command) { return IsReady() ? handler(command) : Refusal(); });
}

void SimCard::AddCardCommands() {
    OnCard("+CIMI", [this](const Command&) { return Answer(imsi); });
    OnCard("+CNUM", [this](const Command&) {
        return ownNumber.empty() ? Ok() : Answer(Print("+CNUM: \"Own\",\"%s\",145", ownNumber.c_str()));
    });
    OnCard("+CSCA", [this](const Command& command) {
        if (command.form != Command::Set)
            return Answer(
                Print("+CSCA: \"%s\",%d", serviceCenter.c_str(), serviceCenter[0] == '+' ? 145 : 129));
        serviceCenter = command.Text(0);
        return Ok();
    });
    OnCard("*ECSP", [this](const Command& command) {
        return serviceProfile && command.Number(0) == 192 ? Answer(Print("*ECSP: 192,%d", *serviceProfile))
                                                          : Error();
    });
}

void SimCard::OnPowerOn() {
    m_reportReady = m_reportSwap = m_toolkit = 0;
    CloseLocks();
}

void SimCard::CloseLocks() {
    pin.open = false;
    for (auto& [facility, lock] : modemLocks)
        lock.open = false;
}

void SimCard::Remove() {
    inserted = false;
    if (m_reportSwap)
        m_modem.Report("*EESIMSWAP: 0");
    Changed();
}

void SimCard::Insert() {
    inserted = true;
    CloseLocks();
    if (m_reportSwap)
        m_modem.Report("*EESIMSWAP: 1");
    Changed();
}

void SimCard::Changed() {
    if (m_reportReady && IsReady())
        m_modem.Report("*EPEV");
    for (const auto& observer : observers)
        observer();
}

std::optional<SimCard::Demand> SimCard::Demanded() const {
    if (pin.attempts == 0)
        return Demand{puk.attempts ? "SIM PUK" : "BLOCKED", ""};
    if (pin.enabled && !pin.open)
        return Demand{"SIM PIN", "SC"};
    for (const Demand demand : {Demand{"PH-SIM PIN", "PS"},
                                {"PH-NET PIN", "PN"},
                                {"PH-NETSUB PIN", "PU"},
                                {"PH-SP PIN", "SP"},
                                {"PH-CORP PIN", "PC"}}) {
        if (const Lock& lock = modemLocks.at(demand.facility); lock.enabled && !lock.open)
            return demand;
    }
    return std::nullopt;
}

Reply SimCard::Refusal() const {
    if (!inserted)
        return CmeError(kNotInserted);
    return !Demanded() ? Ok() : CmeError(pin.attempts ? kPinRequired : kPukRequired);
}

Lock* SimCard::FindLock(const std::string& facility) {
    return facility == "SC" ? &pin : modemLocks.contains(facility) ? &modemLocks[facility] : nullptr;
}

Reply SimCard::Verify(Lock& lock, const std::string& code) {
    if (lock.attempts == 0)
        return CmeError(&lock == &pin ? kPukRequired : kNotAllowed);
    if (code != lock.code) {
        if (--lock.attempts == 0)
            Changed();
        return CmeError(kWrongPassword);
    }
    lock.attempts = lock.fullAttempts;
    lock.open = true;
    return Ok();
}

Reply SimCard::EnterPassword(const Command& command) {
    const auto demand = Demanded();
    if (command.form == Command::Read)
        return Answer(Print("+CPIN: %s", demand ? demand->text : "READY"));
    if (!demand)
        return CmeError(kNotAllowed);

    Lock* lock = FindLock(demand->facility);
    if (!lock && command.Text(1).empty())
        return CmeError(kPukRequired);
    const Reply reply = Verify(lock ? *lock : puk, command.Text(0));
    if (reply.result != "OK")
        return reply;
    if (!lock)
        pin = {.code = command.Text(1), .attempts = pin.fullAttempts, .enabled = true, .open = true};
    Changed();
    return reply;
}

Reply SimCard::FacilityLock(const Command& command) {
    Lock* lock = FindLock(command.Text(0));
    const int mode = command.Number(1);
    if (!lock || mode < 0 || mode > 2)
        return Error();
    if (mode == 2)
        return Answer(Print("+CLCK: %d", lock->enabled));
    const Reply reply = Verify(*lock, command.Text(2));
    if (reply.result == "OK")
        lock->enabled = mode == 1;
    return reply;
}

Reply SimCard::ChangePassword(const Command& command) {
    Lock* lock = FindLock(command.Text(0));
    if (!lock || !lock->enabled)
        return CmeError(kNotAllowed);
    const Reply reply = Verify(*lock, command.Text(1));
    if (reply.result == "OK")
        lock->code = command.Text(2);
    return reply;
}

Reply SimCard::Attempts() const {
    std::string line = Print("*EPIN: %d,%d,3,10", pin.attempts, puk.attempts);
    for (const char* facility : {"PN", "PU", "SP", "PC"})
        line += Print(",%d", modemLocks.at(facility).attempts);
    return Answer(m_modem.IsOlder() ? line : line + ",260");
}

Reply SimCard::AccessFile(const Command& command) {
    constexpr int kReadBinary = 176, kUpdateBinary = 214;
    // The card's own number is the one file that no password guards.
    if (command.Number(1) != Iccid && !IsReady())
        return Refusal();
    const auto file = files.find(command.Number(1));
    if (file == files.end())
        return Answer("+CRSM: 106,130");
    std::string& content = file->second;
    const size_t digits = 2 * static_cast<size_t>(command.Number(4));
    if (digits > content.size())
        return Answer(Print("+CRSM: 103,%zu", content.size() / 2));

    if (command.Number(0) == kReadBinary)
        return Answer("+CRSM: 144,0,\"" + content.substr(0, digits) + "\"");
    if (command.Number(0) != kUpdateBinary || command.Text(5).size() != digits)
        return Error();
    content.replace(0, digits, command.Text(5));
    return Answer("+CRSM: 144,0");
}

}  // namespace sim
