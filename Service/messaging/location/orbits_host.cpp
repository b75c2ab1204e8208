#include "Service/messaging/location/orbits_host.h"

#include <mutex>
#include <thread>

#include "Service/core/core.h"
#include "Service/core/internet.h"
#include "Service/core/module_state.h"
#include "Service/core/settings.h"
#include "Service/link/at_generic.h"
#include "Service/messaging/location/location.h"
#include "debuglog/log.h"
#include "platform/file_rights.h"
#include "platform/files.h"
#include "platform/http/http.h"
#include "platform/text.h"

namespace trv {
namespace {

constexpr int kEphemerisLength = 166;
constexpr size_t kMaxEphemerides = 1024;
constexpr size_t kMaxDaytimeServers = 20;
/// The daytime answer must fit a buffer of this many bytes with its NUL.
constexpr size_t kDaytimeBufferBytes = 200;
constexpr uint32_t kEphemerisUpdateMinutes = 30;
constexpr uint32_t kUploadTimeoutMs = 50000;

/// The time of the last successful daytime query, which the decoder asks for.
std::mutex g_timeMutex;
lto::GpsTime g_gpsTime;

/// The widths in bytes of the fields 0 and 2 to 34, as the module's data line has them.
constexpr std::array<int, 35> kLineBytes{1, 0, 1, 1, 1, 1, 2, 1, 4, 4, 4, 4, 2, 2, 1, 2, 4, 2,
                                         2, 4, 2, 4, 2, 4, 2, 1, 1, 2, 4, 2, 4, 2, 4, 4, 2};

std::string ProxyOfSettings() {
    return internet::GetProxyFromSettings().value_or("");
}

std::optional<Bytes> HexSetting(const TextSetting& setting) {
    const auto text = CGlobalSettings::Read(setting);
    if (!text || text->empty() || text->size() % 2 || !IsHexDigits(*text))
        return std::nullopt;
    Bytes bytes;
    for (size_t i = 0; i < text->size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(HexDigitValue((*text)[i]) << 4 | HexDigitValue((*text)[i + 1])));
    return bytes;
}

/// Without both settings only plain orbit files can be read.
std::optional<lto::KeyMaterial> KeysOfSettings() {
    const auto block = HexSetting(setting::LtoKeyBlock);
    const auto blockKey = HexSetting(setting::LtoKeyBlockKey);
    if (!block || !blockKey || blockKey->size() != 16)
        return std::nullopt;
    lto::KeyMaterial keys{*block, {}};
    std::copy(blockKey->begin(), blockKey->end(), keys.blockKey.begin());
    return keys;
}

/// The two timers of the LTO cycle. A mode change and the service's stop end them without queuing anything.
class RefreshTimers final : public Monitor {
public:
    void StartEphemerisTimer(CCmdHandler& queue) {
        const std::lock_guard lock{m_mutex};
        Restart(m_ephemeris, [this, &queue] { DoEPHUpdateThread(queue); });
    }

    void Start(CCmdHandler& queue) {
        const std::lock_guard lock{m_mutex};
        Restart(m_lto, [this, &queue] { DoCompleteLTOUpdateThread(queue); });
        Restart(m_ephemeris, [this, &queue] { DoEPHUpdateThread(queue); });
    }

    void Stop() {
        const std::lock_guard lock{m_mutex};
        End(m_lto);
        End(m_ephemeris);
    }

    void OnCoreStop() override { Stop(); }

private:
    struct Timer {
        os::Event stop{os::Event::ManualReset};
        std::thread thread;
    };

    void End(Timer& timer) {
        timer.stop.Set();
        if (timer.thread.joinable())
            timer.thread.join();
        timer.stop.Reset();
    }

    void Restart(Timer& timer, std::function<void()> body) {
        End(timer);
        try {
            timer.thread = std::thread{std::move(body)};
        } catch (const std::system_error& error) {
            LOG_ERROR("Failed to create thread, lasterror = %d", error.code().value());
        }
    }

    void DoEPHUpdateThread(CCmdHandler& queue);
    void DoCompleteLTOUpdateThread(CCmdHandler& queue) {
        static constexpr char kName[] = "DoCompleteLTOUpdateThread";
        const int hours = CGlobalSettings::Get(setting::LtoUpdateInterval);
        LOG_AS(kName, log::kInfo, "%d hours to next Lto Update", hours);
        if (!m_lto.stop.Wait(static_cast<uint32_t>(hours) * 3600000))
            queue.AddCommandToQueue(queue.Make().setGps(GPS_MODE_LTO));
        LOG_AS(kName, log::kInfo, "Lto Update thread ended");
    }

    std::mutex m_mutex;
    Timer m_lto;
    Timer m_ephemeris;
};

std::shared_ptr<RefreshTimers> SharedTimers() {
    static const auto timers = std::make_shared<RefreshTimers>();
    return timers;
}

RefreshTimers& TheTimers() {
    return *SharedTimers();
}

/// Sends fresh ephemerides from the orbit file that the last LTO start fetched, with the time.
class CCmdSetGPSEPH final : public CCmd {
public:
    CCmdSetGPSEPH() { m_timeoutMs = kUploadTimeoutMs; }
    const CmdKind& Kind() const override { return kind::kSetGPSEPH; }

private:
    CmdProcessResult SetupCmd(CommandContext& context) override {
        // The daytime query is not the module's fault: it does not count against the module's time.
        const uint32_t start = os::TickCount();
        int32_t week = 0;
        int32_t timeOfWeek = 0;
        const bool timed = m_orbits.GetGPSTime(week, timeOfWeek);
        const auto file = timed ? LtoFilePath() : std::nullopt;
        const bool prepared = file && m_orbits.ConvLtoData(*file);
        m_timeoutMs = kUploadTimeoutMs + (os::TickCount() - start);
        if (!prepared) {
            context.moduleState.UpdateAgpsStatus(9);
            return CMD_FAILED;
        }
        AddAtCmdToList(Format("AT*E2GPSTIME=%d,%d\r\n", timeOfWeek, week));
        for (const CLongTermOrbits::Ephemeris& ephemeris : m_orbits.Ephemerides()) {
            AddAtCmdToList<CAtCmdSendPDU>(ephemeris.command, kAtPrompt);
            AddAtCmdToList(ephemeris.data);
        }
        return CMD_PENDING;
    }

    CmdProcessResult Finish(CommandContext& context) override {
        TheTimers().StartEphemerisTimer(context.cmdHandler);
        return CMD_COMPLETED;
    }

    LongTermOrbits m_orbits;
};

void RefreshTimers::DoEPHUpdateThread(CCmdHandler& queue) {
    static constexpr char kName[] = "DoEPHUpdateThread";
    LOG_AS(kName, log::kInfo, "%d minutes to next EPH Update", static_cast<int>(kEphemerisUpdateMinutes));
    if (!m_ephemeris.stop.Wait(kEphemerisUpdateMinutes * 60000))
        queue.AddCommandToQueue(MakeCommand<CCmdSetGPSEPH>());
    LOG_AS(kName, log::kInfo, "Eph Update thread ended");
}

}  // namespace

std::string EphemerisDataLine(const lto::Ephemeris& record) {
    std::string line;
    for (size_t field = 0; field < kLineBytes.size(); ++field) {
        if (const int bytes = kLineBytes[field]) {
            const uint32_t value = static_cast<uint32_t>(record.fields[field]);
            const uint32_t cut = bytes == 4 ? value : value & ((1u << (8 * bytes)) - 1);
            line += bytes == 1 ? Format("%02x", cut) : bytes == 2 ? Format("%04x", cut) : Format("%08x", cut);
        }
    }
    return line + "\x1A\r";
}

bool LongTermOrbits::GetLtoFile(const std::string& path, const std::string& url) {
    static constexpr char kName[] = "CLongTermOrbits::GetLtoFile";
    os::Event never{os::Event::ManualReset};
    const os::HttpRequest request{url, "LtoFetch", ProxyOfSettings(), internet::kMaxFileBytes};
    const os::HttpResult result = os::HttpDownload(request, os::HttpCache::Reload, never);
    if (!internet::IsGoodDownload(kName, result))
        return false;
    // A damaged download must not take the place of the last good file.
    if (const char* error = lto::ltoCheckFile(AsBytes(result.body))) {
        LOG_AS(kName, log::kError, "ALERT: %s", error);
        return false;
    }
    const os::Replacement written =
        os::ReplaceFileContent(path, result.body, os::FileAccess::AdministratorsOnly);
    if (!written.opened)
        LOG_AS(kName, log::kError, "LTO input data file can't be opened (LtoIn.dat)");
    else if (!written.replaced)
        LOG_AS(kName, log::kError, "\nWriteFile error in=%d, out=%d\n", static_cast<int>(result.body.size()),
               static_cast<int>(written.written));
    return written.replaced;
}

std::optional<std::string> LongTermOrbits::GetNISTTime(const std::string& url) {
    static constexpr char kName[] = "CLongTermOrbits::GetNISTTime";
    os::Event never{os::Event::ManualReset};
    const os::HttpRequest request{url, "NIST", ProxyOfSettings(), kDaytimeBufferBytes - 1};
    const os::HttpResult result = os::HttpDownload(request, os::HttpCache::Allowed, never);
    if (result.failure == os::HttpFailure::None) {
        LOG_AS(kName, log::kInfo, "%s", result.body);
        return result.body;
    }
    if (result.failure == os::HttpFailure::Read || result.failure == os::HttpFailure::TooLarge)
        LOG_AS(kName, log::kError, "InternetReadFile error = %s\n", result.errorText);
    else
        LOG_AS(kName, log::kError, "InternetOpenUrl error = %s\n", result.errorText);
    return std::nullopt;
}

bool LongTermOrbits::GetGPSTime(int32_t& week, int32_t& timeOfWeek) {
    static constexpr char kName[] = "CLongTermOrbits::GetGPSTime";
    std::vector<std::u16string> servers;
    if (const PatternList* list = CGlobalSettings::GetInstance().GetNISTServerList())
        servers = *list;
    std::erase(servers, std::u16string{});
    if (servers.size() > kMaxDaytimeServers)
        servers.resize(kMaxDaytimeServers);
    if (servers.empty()) {
        LOG_AS(kName, log::kInfo, "No NIST server list, using the default %s",
               setting::NISTServerList.fallback);
        servers.push_back(Widen(setting::NISTServerList.fallback));
    }

    const size_t first = static_cast<size_t>(os::UnixTime()) % servers.size();
    for (size_t i = 0; i < servers.size(); ++i) {
        const std::u16string& server = servers[(first + i) % servers.size()];
        LOG_AS(kName, log::kInfo, "NIST server : %S", server);
        const auto answer = GetNISTTime(ToUtf8(server));
        const auto utc = answer ? lto::ParseDaytime(*answer) : std::nullopt;
        if (!utc)
            continue;
        const lto::GpsWeekTime gps = lto::ToGpsTime(*utc);
        {
            const std::lock_guard lock{g_timeMutex};
            g_gpsTime.usGpsWeek = gps.week;
            g_gpsTime.ulWeekMs = gps.secondOfWeek * 1000;
        }
        week = gps.ModuleWeek();
        timeOfWeek = gps.ModuleTimeOfWeek();
        return true;
    }
    return false;
}

bool LongTermOrbits::ConvLtoData(const std::string& path) {
    static constexpr char kName[] = "CLongTermOrbits::ConvLtoData";
    LOG_AS(kName, log::kInfo, "LTO Library Converting Program");
    if (path.empty()) {
        LOG_AS(kName, log::kError, "LTO data file name not provided.");
        return false;
    }
    if (!os::PathExists(path)) {
        LOG_AS(kName, log::kError, "LTO data file not found.");
        return false;
    }
    m_ephemerides.clear();
    // Another account could have placed it before the folder was the administrators' alone.
    std::string why;
    const auto file = os::ReadTrustedFile(path, internet::kMaxFileBytes, why);
    if (!why.empty()) {
        LOG_AS(kName, log::kError, "LTO data file %s not read, since it %s", path, why);
        return false;
    }
    const auto keys = KeysOfSettings();
    const char* error =
        file ? lto::ltoConvert(AsBytes(*file), path, *this, keys ? &*keys : nullptr) : "Cannot open file";
    if (error) {
        LOG_AS(kName, log::kError, "ALERT: %s", error);
        m_ephemerides.clear();
        return false;
    }
    LOG_AS(kName, log::kInfo, "LTO data conversion OK");
    return true;
}

int LongTermOrbits::glSetEphemeris(const lto::Ephemeris* record, bool last) {
    if (!record)
        return 1;
    Ephemeris ephemeris{last ? Format("AT*E2GPSEPH=1,0,%d\r", kEphemerisLength)
                             : Format("AT*E2GPSEPH=1,1,%d\r", kEphemerisLength),
                        EphemerisDataLine(*record)};
    LOG_AS("glSetEphemeris", log::kTrace, "LTO: %s", ephemeris.command);
    LOG_AS("glSetEphemeris", log::kTrace, "LTO: %s", ephemeris.data);
    if (m_ephemerides.size() < kMaxEphemerides)
        m_ephemerides.push_back(std::move(ephemeris));
    return 0;
}

int LongTermOrbits::glGetTimeGlFmt(lto::GpsTime* time) {
    if (!time)
        return 1;
    {
        const std::lock_guard lock{g_timeMutex};
        *time = g_gpsTime;
    }
    time->reserved0 = 0;
    time->reserved3 = 3;
    LOG_AS("glGetTimeGlFmt", log::kTrace, "ulWeekMs = %d, usGpsWeek = %d", static_cast<int>(time->ulWeekMs),
           static_cast<int>(time->usGpsWeek));
    return 0;
}

int LongTermOrbits::glSetLtoId(uint32_t) {
    LOG_AS("glSetLtoId", log::kTrace, "glSetLtoId: ");
    return 0;
}

int LongTermOrbits::glSysLog(const char*, std::string_view text) {
    LOG_AS("glSysLog", log::kInfo, "%s", std::string{text.substr(0, 1023)});
    return 0;
}

void AddLongTermOrbits(CCore& core) {
    core.GetCatalog().monitors.push_back(SharedTimers());
    LongTermOrbitServices& services = GetLongTermOrbitServices();
    services.make = [] { return std::make_unique<LongTermOrbits>(); };
    services.stopRefresh = [] { TheTimers().Stop(); };
    services.startRefresh = [](CCmdHandler& queue) { TheTimers().Start(queue); };
}

}  // namespace trv
