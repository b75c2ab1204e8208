// Predictive GPS data: whether the clients let the service fetch it, the download that the module asks for,
// and the transfer of the file to the module.

#include <list>
#include <mutex>
#include <thread>

#include "Service/core/core.h"
#include "Service/core/internet.h"
#include "Service/core/module_state.h"
#include "Service/link/at_gps.h"
#include "Service/messaging/location/location.h"
#include "debuglog/log.h"
#include "protocol/payload.h"

namespace trv {
namespace {

constexpr int kDownloadAttempts = 4;
constexpr uint32_t kRetryWaitMs = 20000;

class CCmdGPSAssistanceData final : public CCmd {
public:
    using CCmd::CCmd;
    const CmdKind& Kind() const override { return kind::kGPSAssistanceData; }
    bool LogsAtResults() const override { return false; }

    /// Whether the download that the module asks for is allowed; the other requests take nothing.
    static std::optional<bool> ReadPayload(PayloadReader& in, uint32_t cmdId) {
        if (cmdId != TRV_CMD_ALLOW_ASSISTED_GPS_DATA_DOWNLOAD)
            return std::nullopt;
        const uint32_t allow = in.U32();
        return in.Ok() ? std::optional{allow != 0} : std::nullopt;
    }

private:
    CmdProcessResult SetupCmd(CommandContext& context) override {
        CModuleState& state = context.moduleState;
        switch (CmdId()) {
        case TRV_CMD_ENABLE_ASSISTED_GPS_DATA_EVENT:
        case TRV_CMD_DISABLE_ASSISTED_GPS_DATA_EVENT:
            state.SetAssistedGPSDownloadEventEnabled(CmdId() == TRV_CMD_ENABLE_ASSISTED_GPS_DATA_EVENT);
            return Respond(context, TRV_NO_ERRORS);
        case TRV_CMD_GET_ASSISTED_GPS_DATA_EVENT_STATE:
            return Respond(context, TRV_NO_ERRORS, Words(state.IsAssistedGPSDownloadEventEnabled() ? 1 : 0));
        case TRV_CMD_ALLOW_ASSISTED_GPS_DATA_DOWNLOAD: {
            PayloadReader in{m_request.payload};
            const std::optional<bool> allow = ReadPayload(in, CmdId());
            if (!allow)
                return Respond(context, TRV_INVALID_PARAMETER);
            state.SetAssistedGPSDownloadAnswer(*allow);
            return Respond(context, TRV_NO_ERRORS);
        }
        default:
            return Respond(context, TRV_INVALID_PARAMETER);
        }
    }
};

/// Hands the downloaded file to the module, which asks for it with its prompt. Echo is off meanwhile, so
/// that the module does not send the data back.
class CCmdDownloadPredictiveGPSData final : public CCmd {
public:
    CCmdDownloadPredictiveGPSData(Bytes data, int32_t number) : m_data(std::move(data)), m_number(number) {}
    const CmdKind& Kind() const override { return kind::kDownloadPredictiveGPSData; }
    bool LogsAtResults() const override { return false; }

private:
    static constexpr size_t kDataCommand = 1;
    static constexpr size_t kDataBlock = 2;

    CmdProcessResult SetupCmd(CommandContext&) override {
        AddAtCmdToList<CAtCmdEcho>(false);
        AddAtCmdToList<CAtCmdGpsEEData>(m_data.size(), m_number);
        AddAtCmdToList<CAtCmdBinary>(m_data, kAtPrompt);
        AddAtCmdToList<CAtCmdEcho>(true);
        return CMD_PENDING;
    }

    CmdProcessResult BeforeAtCmd(CommandContext&, size_t index) override {
        if (index > 0 && FirstAtError() != TRV_NO_ERRORS)
            LOG_AS("CCmdDownloadPredictiveGPSData::Process", log::kWarning,
                   "Command error, but continue, we must finish what we started!");
        // Without the module's prompt the data would be taken for commands; echo goes back on regardless.
        if (index == kDataBlock && !IsAtCmdOk(kDataCommand))
            SkipAtCmd();
        return CMD_PENDING;
    }

    Bytes m_data;
    int32_t m_number;
};

/// The downloads that the module has asked for, each on a thread of its own.
class PredictiveDownloads final : public Monitor {
public:
    PredictiveDownloads(CModuleState& moduleState, CCmdHandler& queue)
        : m_moduleState(moduleState), m_queue(queue) {}

    bool PredictiveGPSDownloadUrl(const std::string& url, int32_t number) {
        LOG_INFO("Start downloading thread");
        const std::lock_guard lock{m_mutex};
        if (m_stop.Wait(0))
            return false;
        std::erase_if(m_threads, [](Download& download) {
            if (!download.done)
                return false;
            download.thread.join();
            return true;
        });
        Download& download = m_threads.emplace_back();
        try {
            download.thread = std::thread{[this, url, number, &download] {
                PredictiveGPSDownloadUrlThread(url, number);
                download.done = true;
            }};
        } catch (const std::exception&) {
            m_threads.pop_back();
            return false;
        }
        return true;
    }

    void OnCoreStop() override {
        m_stop.Set();
        const std::lock_guard lock{m_mutex};
        for (Download& download : m_threads)
            download.thread.join();
        m_threads.clear();
    }

private:
    struct Download {
        std::thread thread;
        std::atomic<bool> done{false};
    };

    void PredictiveGPSDownloadUrlThread(const std::string& url, int32_t number) {
        static constexpr char kName[] = "PredictiveGPSDownloadUrlThread";
        if (!m_moduleState.IsAssistedGPSDownloadAllowed(&m_stop)) {
            LOG_AS(kName, log::kWarning, "PGPS data download failed - not allowed");
            return;
        }
        for (int attempt = 1; attempt <= kDownloadAttempts; ++attempt) {
            std::string data;
            if (!internet::GetFile(url, data, &m_stop)) {
                LOG_AS(kName, log::kWarning,
                       "PGPS data download failed - couldn't get file (attempt %d, url %s)", attempt, url);
                if (m_stop.Wait(kRetryWaitMs))
                    return;
                continue;
            }
            if (data.empty()) {
                LOG_AS(kName, log::kWarning,
                       "PGPS data download failed - no data received (attempt %d, url %s, size %d, buffer %p)",
                       attempt, url, 0, static_cast<const void*>(data.data()));
                return;
            }
            LOG_AS(kName, log::kInfo, "PGPS data successfully downloaded (attempt %d, url %s, size %d)",
                   attempt, url, static_cast<int>(data.size()));
            m_queue.AddCommandToQueue(
                MakeCommand<CCmdDownloadPredictiveGPSData>(ToBytes(AsBytes(data)), number));
            return;
        }
    }

    CModuleState& m_moduleState;
    CCmdHandler& m_queue;
    os::Event m_stop{os::Event::ManualReset};
    std::mutex m_mutex;
    std::list<Download> m_threads;
};

}  // namespace

void AddAssistanceData(CCore& core) {
    Catalog& catalog = core.GetCatalog();
    catalog.AddRequestsReading<CCmdGPSAssistanceData>(
        {TRV_CMD_ENABLE_ASSISTED_GPS_DATA_EVENT, TRV_CMD_DISABLE_ASSISTED_GPS_DATA_EVENT,
         TRV_CMD_GET_ASSISTED_GPS_DATA_EVENT_STATE, TRV_CMD_ALLOW_ASSISTED_GPS_DATA_DOWNLOAD});
    const auto downloads = std::make_shared<PredictiveDownloads>(core.GetModuleState(), core.GetCmdHandler());
    catalog.monitors.push_back(downloads);
    catalog.predictiveGpsDownloadUrl = [downloads](const std::string& url, int32_t number) {
        downloads->PredictiveGPSDownloadUrl(url, number);
    };
}

}  // namespace trv
