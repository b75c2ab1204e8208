#pragma once

#include "Service/core/module_state.h"

namespace trv {

/// Turns what the module reports on its own into state changes, commands and events. The handlers are in the
/// files unsolicited*.cpp, one for each subject. Core thread only.
class CUnsolicited final : public UnsolicitedParser {
public:
    CUnsolicited(CModuleState& state, CCmdHandler& queue) : m_state(state), m_queue(queue) {}

    bool IsReport(std::string_view line) const override { return Find(line) != nullptr; }
    bool AnnouncedNextLine() const override { return m_nextLineAnnounced; }
    bool ParseForUnsolicitedAt(std::string_view line, bool followsAnnouncement) override;

    /// Forgets a line that was announced on a port that has since been closed.
    void Reset() {
        m_announced = nullptr;
        m_refreshedFilesAnnounced = false;
        m_nextLineAnnounced = false;
    }

private:
    enum Outcome {
        Handled,
        Malformed,  ///< The AT handler logs the line as unhandled.
        PassOn,     ///< Clients get the line as a custom event.
    };
    /// Given what follows the prefix, or a whole announced line.
    using Handler = Outcome (CUnsolicited::*)(std::string_view fields);
    struct Report {
        std::string_view prefix;
        Handler handler;
    };
    static const Report* Find(std::string_view line);

    void SendBroadcast(uint32_t eventId, Bytes payload) const;
    void Announce(Handler announced) {
        m_announced = announced;
        m_nextLineAnnounced = true;
    }
    void Queue(CmdPtr command) const { m_queue.AddCommandToQueue(std::move(command)); }

    Outcome OnModuleReady(std::string_view fields);

    // SIM, radio and registration.
    Outcome OnSimReady(std::string_view fields);
    Outcome OnSimSwap(std::string_view fields);
    Outcome OnPlmnModeBit(std::string_view fields);
    Outcome OnRadioState(std::string_view fields);
    Outcome OnChannel(std::string_view fields);
    Outcome OnCsRegistration(std::string_view fields);
    Outcome OnPsRegistration(std::string_view fields);
    Outcome OnServiceType(std::string_view fields);
    Outcome OnIndicator(std::string_view fields);

    // The connection.
    Outcome OnConnectionState(std::string_view fields);

    // Messages.
    Outcome OnRelayMessage(std::string_view fields);
    Outcome OnMessageReceived(std::string_view fields);
    Outcome OnMessageStatus(std::string_view fields);
    Outcome OnMessageStorageFull(std::string_view fields);
    Outcome OnMessageFollows(std::string_view fields);
    Outcome OnMessageStored(std::string_view fields);
    Outcome OnBroadcastFollows(std::string_view fields);
    Outcome OnStatusReportFollows(std::string_view fields);
    Outcome OnMessageLine(std::string_view line);
    Outcome OnStatusReportLine(std::string_view line);

    // GPS.
    Outcome OnGpsStatus(std::string_view fields);
    Outcome OnPredictiveDataWanted(std::string_view fields);
    Outcome OnSuplNetworkRequest(std::string_view fields);

    // Managing the module.
    Outcome OnCertificateUnknown(std::string_view fields);
    Outcome OnProvisioningDocument(std::string_view fields);
    Outcome OnProvisioningInstalled(std::string_view fields);
    Outcome OnUpgradeState(std::string_view fields);
    Outcome OnSimRefresh(std::string_view fields);
    Outcome OnRefreshedFiles(std::string_view files);

    CModuleState& m_state;
    CCmdHandler& m_queue;
    /// Set by a handler whose report announces a line without a prefix; that line goes here.
    Handler m_announced = nullptr;
    /// A message may come between a SIM refresh and its list of files: the list then follows the message.
    bool m_refreshedFilesAnnounced = false;
    /// The line parsed last announced one of these.
    bool m_nextLineAnnounced = false;
};

/// Reads the numbers of a report that has them bare, one character apart. A missing number counts as 0.
class NumberChain {
public:
    explicit NumberChain(std::string_view fields) : m_rest(fields) {}

    /// The next number, and the character after it.
    int32_t Next();
    bool FollowedByComma() const { return m_followedByComma; }

private:
    std::string_view m_rest;
    bool m_followedByComma = false;
};

/// In the log, every handler goes by the name of the function that called it.
constexpr char kReportParserName[] = "CUnsolicited::ParseForUnsolicitedAt";

}  // namespace trv

#define LOG_REPORT(level, ...) LOG_AS(::trv::kReportParserName, ::trv::log::level, __VA_ARGS__)
