#pragma once

// Reading messages and storages in PDU mode (3GPP TS 27.005).

#include <array>
#include <optional>

#include "Service/link/at_cmd.h"
#include "Service/link/stored_message.h"

namespace trv {

/// Reads one message, which it adds to the list under the index word that it was given.
class CAtCmdSysGetSMS : public CAtCmd {
public:
    CAtCmdSysGetSMS(std::string command, std::string_view prefix, CSmsMessageList& list, uint32_t indexWord)
        : CAtCmd(std::move(command), prefix), m_indexWord(indexWord), m_list(list) {}

protected:
    virtual std::optional<CPduEntry> ParseHeader(std::string_view fields) const;

    const uint32_t m_indexWord;

private:
    AtParseResult Parse(std::string_view line, ModuleModel& module) override;

    CSmsMessageList& m_list;
    std::optional<CPduEntry> m_awaitingPdu;
};

/// Lists a storage. The index word that it is given holds only the flag of that storage.
class CAtCmdSysGetAllSMS : public CAtCmdSysGetSMS {
public:
    using CAtCmdSysGetSMS::CAtCmdSysGetSMS;

private:
    std::optional<CPduEntry> ParseHeader(std::string_view fields) const override;
};

class CAtCmdGetStorageStatusPdu : public CAtCmd {
public:
    CAtCmdGetStorageStatusPdu() : CAtCmd("AT+CPMS?\r\n", "+CPMS:") {}

    struct Storage {
        uint32_t flag = 0;  ///< 0 from the first storage on that is neither the phone's nor the SIM's.
        int32_t used = 0;
        int32_t total = 0;
    };
    /// For reading and deleting, for writing and sending, and for receiving.
    std::array<Storage, 3> m_storage;

private:
    AtParseResult Parse(std::string_view line, ModuleModel& module) override;
};

}  // namespace trv
