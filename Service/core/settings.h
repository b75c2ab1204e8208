#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "Service/core/profiles/history.h"
#include "Service/core/profiles/profile.h"
#include "Service/link/transport.h"
#include "platform/product_settings.h"
#include "protocol/errors.h"
#include "protocol/packet.h"

namespace trv {

/// The values that the service reads and writes, each with its type (the kind of setting), its default and its
/// limits; docs/settings.md tells what they mean. Where an absent value is not applied at all, its users ask
/// for it with CGlobalSettings::Read() and do nothing without it. The entries that other programs read too, and
/// the log library's own three, are in platform/product_settings.h.
namespace setting {

inline constexpr std::string_view kDefaultsKey = "Software\\Trelvane\\DefaultValues\\";
/// Shared with the driver, and therefore the one key in the 64-bit view.
inline constexpr std::string_view kWakeKey = "Software\\Velmark\\Nbx\\";

// ---- Installation ----
/// `TrelvanePath` as the module upgrade reads it when it looks for its files: 511 characters.
inline constexpr TextSetting UpgradeFolder{TrelvanePath.name, 1024};
inline constexpr ListSetting MgmtDeviceList{"MgmtDeviceList"};
inline constexpr ListSetting NdisDeviceList{"NdisDeviceList"};
inline constexpr ListSetting GPSDeviceList{"GPSDeviceList"};
inline constexpr IntegerSetting NCoreClients{"NCoreClients", 7, 1, 20, true};
inline constexpr IntegerSetting StartupDelay{"StartupDelay", 0};
inline constexpr TextSetting DriverVersion{"DriverVersion", 128, kServiceKeyPath, "Unknown"};
/// An older module's driver version stands in the first of these that can be read, with the same default.
inline constexpr TextSetting OlderDriverVersions[] = {
    {"Version", 128, "SOFTWARE\\Velmark\\WirelessModule\\"},
    {"Version", 128, "SOFTWARE\\MARWICK\\MobileBroadbandDevice\\"},
};
/// Only whether it is there counts.
inline constexpr TextSetting InstalledTRVVersion{"InstalledTRVVersion", 65536};
inline constexpr IntegerSetting UpgradeReminderSeconds{"UpgradeReminderSeconds", 3600};
inline constexpr IntegerSetting UpgradeInstallOptions{"UpgradeInstallOptions", 0};

// ---- Radio and connection ----
inline constexpr IntegerSetting AutoConnect{"AutoConnect", 0};
/// Only 0 and 1 are copied to `AutoConnect`.
inline constexpr IntegerSetting AutoConnectStartup{"AutoConnectStartup", 0, 0, 1};
inline constexpr IntegerSetting DisableAutoConnect{"DisableAutoConnect", 0};
/// Absent, they allow it: the check is skipped.
inline constexpr IntegerSetting AllowAutoConnectAfterSleep{"AllowAutoConnectAfterSleep", 1};
inline constexpr IntegerSetting AllowAutoConnectAfterHWRadioOff{"AllowAutoConnectAfterHWRadioOff", 1};
inline constexpr IntegerSetting UseModuleRadioLogic{"UseModuleRadioLogic", 0};
inline constexpr IntegerSetting DefaultUseModuleRadioLogic{.name = "UseModuleRadioLogic", .key = kDefaultsKey};
/// 255 leaves the radio as it is, 4 switches it off, anything else powers the module down.
inline constexpr IntegerSetting ShutdownCFUN{"ShutdownCFUN", 4};
inline constexpr IntegerSetting KeepRadioStateDuringSleep{"KeepRadioStateDuringSleep", 0};
inline constexpr IntegerSetting ProfileId{"ProfileId", 0};
/// The bearer service of AT+CGSMS; 3, the highest, prefers circuit switching.
inline constexpr IntegerSetting SMSService{"SMSService", 3, 0, 3};
inline constexpr IntegerSetting SMSStatusReport{"SMSStatusReport", 0};

// ---- GPS ----
inline constexpr IntegerSetting GPSSupport{"GPSSupport", 0};
inline constexpr IntegerSetting GPSAutoSensingEnable{"GPSAutoSensingEnable", 0};
inline constexpr IntegerSetting GPSAutoSensingMode{"GPSAutoSensingMode", 1};
inline constexpr IntegerSetting GPSAutoSensingFixInterval{"GPSAutoSensingFixInterval", 1, 0, 60};
inline constexpr IntegerSetting SuplEnabled{"SuplEnabled", 0};
inline constexpr IntegerSetting SuplAllowNI{"SuplAllowNI", 0};
inline constexpr IntegerSetting SuplProfileId{"SuplProfileId", 0};
inline constexpr IntegerSetting AssistedGPSDownloadEventEnabled{"AssistedGPSDownloadEventEnabled", 0};
/// 400 characters, each two bytes as stored, and the end.
inline constexpr TextSetting LtoUrl{"LtoUrl", 2 * (400 + 1)};
inline constexpr IntegerSetting LtoUpdateInterval{"LtoUpdateInterval", 12, 1, 24};
/// In bytes: the provider's key block and the DES key with its initialisation vector, in hexadecimal.
inline constexpr TextSetting LtoKeyBlock{"LtoKeyBlock", 2 * (2 * 280 + 1)};
inline constexpr TextSetting LtoKeyBlockKey{"LtoKeyBlockKey", 2 * (2 * 280 + 1)};
/// At most 20 are tried.
inline constexpr ListSetting NISTServerList{"NISTServerList", "http://time.nist.gov:13"};
inline constexpr TextSetting CellIdServer{"CellIdServer", 2 * 256};
inline constexpr TextSetting CellIdUploadServer{"CellIdUploadServer", 2 * 256};
inline constexpr TextSetting CellIdUserName{"CellIdUserName", 2 * 256};
inline constexpr TextSetting CellIdLookupPassword{"CellIdLookupPassword", 2 * 256};
inline constexpr TextSetting CellIdUploadPassword{"CellIdUploadPassword", 2 * 256};
/// 511 characters, as `Proxy`.
inline constexpr TextSetting ManualProxy{"ManualProxy", 1024};

// ---- What the service remembers ----
inline constexpr TextSetting IMEI{"IMEI", 40};
inline constexpr IntegerSetting LastKnownRadioState{"LastKnownRadioState"};
/// 1 the profile's primary APN, 2 its secondary one.
inline constexpr IntegerSetting LastSuccessfulApn{"LastSuccessfulApn", 1};
inline constexpr Integer64Setting TotalConnectedTime{"TotalConnectedTime"};
inline constexpr Integer64Setting AccumulatedTx{"AccumulatedTx"};
inline constexpr Integer64Setting AccumulatedRx{"AccumulatedRx"};
inline constexpr TextSetting Proxy{"Proxy", 1024};
inline constexpr TextSetting SuplSlpAddress{"SuplSlpAddress", kMaxSlpAddress + 1};

// ---- Other keys ----
/// Under the NMEA port's `Device Parameters`, kept by its driver: how often the port is open.
inline constexpr IntegerSetting OpenHandles{"OpenHandles", 0};

inline constexpr IntegerSetting WakeEnableWakePin{.name = "WakeEnableWakePin", .key = kWakeKey};
inline constexpr IntegerSetting WakeCause{.name = "WakeCause", .key = kWakeKey};
inline constexpr IntegerSetting WakeMethod{.name = "WakeMethod", .key = kWakeKey};

}  // namespace setting

/// The service's persistent configuration. Registry values are read at each use, and a read that fails is
/// logged and gives nothing, so that the default stands where the value is used. No operation creates a key.
class CGlobalSettings {
public:
    static constexpr std::string_view kServiceKey = kServiceKeyPath;
    static constexpr std::string_view kWakeKey = setting::kWakeKey;
    /// The `ShutdownCFUN` that leaves the radio as it is.
    static constexpr int32_t kKeepRadioAtShutdown = 255;

    static CGlobalSettings& GetInstance();

    // ---- The values of the table above: every read and write goes through their entries ----

    /// The stored value, or nothing when it cannot be read.
    static std::optional<int32_t> Read(const IntegerSetting& setting) {
        return GetInteger(setting.key, setting.name);
    }
    /// The same, but a value that cannot be read is not logged: for the values that a watcher reads again and
    /// again.
    static std::optional<int32_t> ReadQuietly(const IntegerSetting& setting);
    /// The value that counts: the stored one within its limits, or else the default.
    static int32_t Get(const IntegerSetting& setting) {
        const auto value = Read(setting);
        return value ? setting.Limited(*value) : setting.fallback;
    }
    static bool Set(const IntegerSetting& setting, int32_t value) {
        return SetInteger(setting.key, setting.name, value);
    }
    static std::optional<uint64_t> Read(const Integer64Setting& setting) { return GetInteger64(setting.name); }
    static bool Set(const Integer64Setting& setting, uint64_t value) {
        return SetInteger64(setting.name, value);
    }
    static std::optional<std::string> Read(const TextSetting& setting) {
        return GetStringWithPath(setting.key, setting.name, setting.maxBytes);
    }
    static std::optional<std::u16string> ReadWide(const TextSetting& setting) {
        return GetStringWithPath16(setting.key, setting.name, setting.maxBytes);
    }
    static bool Set(const TextSetting& setting, std::string_view text) { return SetString(setting.name, text); }

    static int32_t GetSuplProfileId() { return Get(setting::SuplProfileId); }
    static bool SetSuplProfileId(int32_t id) { return Set(setting::SuplProfileId, id); }
    static bool GetSuplAllowNI() { return Get(setting::SuplAllowNI) != 0; }
    static bool SetSuplAllowNI(bool allow) { return Set(setting::SuplAllowNI, allow); }
    static bool GetSuplEnabled() { return Get(setting::SuplEnabled) != 0; }
    static bool SetSuplEnabled(bool enabled) { return Set(setting::SuplEnabled, enabled); }
    static std::string GetSuplSlpAddress() { return Read(setting::SuplSlpAddress).value_or(""); }
    static bool SetSuplSlpAddress(std::string_view address) { return Set(setting::SuplSlpAddress, address); }

    // Read once and then kept for the life of the process. Null while the value cannot be read.
    const PatternList* GetMgmtDeviceList() { return GetDeviceList(setting::MgmtDeviceList, m_mgmtDeviceList); }
    const PatternList* GetGpsDeviceList() { return GetDeviceList(setting::GPSDeviceList, m_gpsDeviceList); }
    const PatternList* GetNdisDeviceList() { return GetDeviceList(setting::NdisDeviceList, m_ndisDeviceList); }
    const PatternList* GetNISTServerList() { return GetDeviceList(setting::NISTServerList, m_nistServerList); }

    // ---- Connection profiles. A change that cannot be saved is not made. ----

    const ProfileList& GetPredefinedProfileList() const { return m_predefinedProfiles; }
    /// The custom profiles: the user's own and the imported ones.
    ProfileList GetProfileList();
    std::optional<ConnectionProfile> GetCustomProfile(int32_t id);
    /// The one of the profile's APNs that worked last.
    static const std::string& GetPreferredApn(const ConnectionProfile& profile);

    /// Adds one of the user's own and returns its new id; nothing when it is not storable or was not saved.
    std::optional<int32_t> AddProfile(ConnectionProfile profile);
    /// Puts it in the place of the profile with its id.
    bool ReplaceProfile(const ConnectionProfile& profile);
    ErrorCode DeleteCustomProfile(int32_t id);

    /// How many imported profiles the custom list may hold in all: a whole list file of the largest size that
    /// is read, in lines of a usual length, fits with room to spare.
    static constexpr size_t kMaxImportedProfiles = 30000;

    struct ImportReport {
        /// TRV_NO_VALID_DATA when the import would pass kMaxImportedProfiles, TRV_INTERNAL_ERROR when it was
        /// not saved; either way nothing of it is kept.
        ErrorCode result = TRV_NO_ERRORS;
        std::vector<std::string> predefined;   ///< Left out, since a predefined profile has the name.
        std::vector<std::string> overwritten;  ///< The user's own profiles that gave way.
    };
    /// Opened with the rights of the client that named it.
    static std::optional<ProfileList> ReadImportedProfileList(std::u16string_view path, uint32_t clientId);
    ImportReport HandleImportedProfiles(const ProfileList& imported);
    /// True when there were some.
    bool DeleteImportedProfiles();

    // ---- SUPL profiles ----

    const std::vector<SuplProfile>& GetAutoSuplProfileList() const { return m_autoSuplProfiles; }
    std::optional<SuplProfile> GetCustomSuplProfile(int32_t id);
    /// Returns its id, or 0 when it is not storable or was not saved.
    int32_t SaveCustomSuplProfile(const SuplProfile& profile);

    // ---- The history of connections ----

    bool ResetNetStatistics(int64_t time);
    void AppendNetStatistics(const FinishedConnection& connection);

private:
    // By name, for the entries alone.
    static std::optional<int32_t> GetInteger(std::string_view key, std::string_view name);
    static bool SetInteger(std::string_view key, std::string_view name, int32_t value);
    static std::optional<uint64_t> GetInteger64(std::string_view name);
    static bool SetInteger64(std::string_view name, uint64_t value);

    // `maxBytes` bounds the stored UTF-16 text with its terminator: 40 allows 19 characters.
    static std::optional<std::u16string> GetStringWithPath16(std::string_view key, std::string_view name,
                                                             size_t maxBytes);
    static bool SetString16(std::string_view name, std::u16string_view text);
    static std::optional<std::string> GetStringWithPath(std::string_view key, std::string_view name,
                                                        size_t maxBytes);
    static bool SetString(std::string_view name, std::string_view text);

    CGlobalSettings();
    void BuildProfileList();
    void ReadCustomProfileList();
    void MigrateSuplSettings();
    /// Makes this the custom list, if it can be saved. The caller holds the lock.
    bool SaveCustomList(ProfileList list);

    const PatternList* GetDeviceList(const ListSetting& setting, std::optional<PatternList>& cache);

    std::mutex m_mutex;
    std::optional<PatternList> m_mgmtDeviceList, m_gpsDeviceList, m_ndisDeviceList, m_nistServerList;
    ProfileList m_predefinedProfiles, m_customProfiles;
    std::vector<SuplProfile> m_autoSuplProfiles;
    /// The custom list was read from the file or has been written to it, so saving over it loses nothing.
    bool m_ownsCustomFile = false;
};

}  // namespace trv
