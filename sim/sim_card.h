#pragma once

#include "sim/modem.h"

namespace sim {

/// A password, and whether it is being asked for.
struct Lock {
    std::string code;
    int attempts;
    int fullAttempts = attempts;
    bool enabled = false;
    bool open = false;
};

/// The SIM in its slot, and the locks that tie the modem to some SIMs. Change the fields before Plug() or
/// Insert().
class SimCard : public Feature {
public:
    explicit SimCard(Modem& modem);
    void OnPowerOn() override;

    void Remove();
    void Insert();
    /// It is there, and no password is being asked for.
    bool IsReady() const { return Refusal().result == "OK"; }
    /// The error for a command that needs the SIM; OK when it is ready.
    Reply Refusal() const;

    bool inserted = true;
    Lock pin{"1234", 3};
    Lock puk{"12345678", 10};
    /// By the facility names of +CLCK.
    std::map<std::string, Lock> modemLocks;

    std::string imsi = "001010123456789";
    std::string ownNumber = "+15550100";
    std::string serviceCenter = "+15550199";
    /// Group 192 of the customer service profile; the card may have none.
    std::optional<int> serviceProfile = 0x80;

    enum File { Iccid = 0x2FE2, Spn = 0x6F46, Loci = 0x6F7E, Ad = 0x6FAD, Spdi = 0x6FCD };
    /// In hexadecimal.
    std::map<int, std::string> files = {
        {Iccid, "980001214365870921F3"}, {Ad, "00000002"}, {Loci, "FFFFFFFF00F11000A1FF00"}};

    /// Called when IsReady() may have changed.
    std::vector<std::function<void()>> observers;

private:
    /// Registers a command that needs the SIM to be ready.
    void OnCard(std::string name, Modem::Handler handler);
    void AddCardCommands();
    void CloseLocks();
    void Changed();
    Lock* FindLock(const std::string& facility);
    Reply Verify(Lock& lock, const std::string& code);
    Reply EnterPassword(const Command& command);
    Reply FacilityLock(const Command& command);
    Reply ChangePassword(const Command& command);
    Reply Attempts() const;
    Reply AccessFile(const Command& command);

    /// What +CPIN? says, and the facility that it asks the password of.
    struct Demand {
        const char* text;
        const char* facility;
    };
    std::optional<Demand> Demanded() const;

    Modem& m_modem;
    int m_reportReady = 0, m_reportSwap = 0, m_toolkit = 0;
};

}  // namespace sim
