#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "Service/core/profiles/history.h"
#include "Service/core/profiles/profile.h"
#include "Service/link/transport.h"
#include "protocol/errors.h"

namespace trv {

/// The service's persistent configuration. Registry values are read at each use, and a read that fails is
/// logged and gives nothing, so that the default stands where the value is used. No operation creates a key.
class CGlobalSettings {
public:
    static constexpr std::string_view kServiceKey = "Software\\Trelvane\\";
    static constexpr std::string_view kDefaultsKey = "Software\\Trelvane\\DefaultValues\\";
    /// Shared with the driver, and therefore the one key in the 64-bit view.
    static constexpr std::string_view kWakeKey = "Software\\Velmark\\Nbx\\";
    /// The `ShutdownCFUN` that leaves the radio as it is.
    static constexpr int32_t kKeepRadioAtShutdown = 255;

    static CGlobalSettings& GetInstance();

    static std::optional<int32_t> GetInteger(std::string_view key, std::string_view name);
    static bool SetInteger(std::string_view key, std::string_view name, int32_t value);
    static std::optional<int32_t> GetIntegerValue(std::string_view name) {
        return GetInteger(kServiceKey, name);
    }
    static bool SetIntegerValue(std::string_view name, int32_t value) {
        return SetInteger(kServiceKey, name, value);
    }
    static std::optional<uint64_t> GetInteger64(std::string_view name);
    static bool SetInteger64(std::string_view name, uint64_t value);

    // `maxBytes` bounds the stored UTF-16 text with its terminator: 40 allows 19 characters.
    static std::optional<std::u16string> GetStringWithPath16(std::string_view key, std::string_view name,
                                                             size_t maxBytes);
    static std::optional<std::u16string> GetString16(std::string_view name, size_t maxBytes);
    static bool SetString16(std::string_view name, std::u16string_view text);
    static std::optional<std::string> GetStringWithPath(std::string_view key, std::string_view name,
                                                        size_t maxBytes);
    static std::optional<std::string> GetString(std::string_view name, size_t maxBytes);
    static bool SetString(std::string_view name, std::string_view text);

    static int32_t GetSuplProfileId() { return GetIntegerValue("SuplProfileId").value_or(0); }
    static bool SetSuplProfileId(int32_t id) { return SetIntegerValue("SuplProfileId", id); }
    static bool GetSuplAllowNI() { return GetIntegerValue("SuplAllowNI").value_or(0) != 0; }
    static bool SetSuplAllowNI(bool allow) { return SetIntegerValue("SuplAllowNI", allow); }
    static bool GetSuplEnabled() { return GetIntegerValue("SuplEnabled").value_or(0) != 0; }
    static bool SetSuplEnabled(bool enabled) { return SetIntegerValue("SuplEnabled", enabled); }
    static std::string GetSuplSlpAddress(size_t maxBytes) {
        return GetString("SuplSlpAddress", maxBytes).value_or("");
    }
    static bool SetSuplSlpAddress(std::string_view address) { return SetString("SuplSlpAddress", address); }

    // Read once and then kept for the life of the process. Null while the value cannot be read.
    const PatternList* GetMgmtDeviceList() { return GetDeviceList("MgmtDeviceList", m_mgmtDeviceList); }
    const PatternList* GetGpsDeviceList() { return GetDeviceList("GPSDeviceList", m_gpsDeviceList); }
    const PatternList* GetNdisDeviceList() { return GetDeviceList("NdisDeviceList", m_ndisDeviceList); }
    const PatternList* GetNISTServerList() { return GetDeviceList("NISTServerList", m_nistServerList); }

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

    struct ImportReport {
        std::vector<std::string> predefined;   ///< Left out, since a predefined profile has the name.
        std::vector<std::string> overwritten;  ///< The user's own profiles that gave way.
    };
    static std::optional<ProfileList> ReadImportedProfileList(std::u16string_view path);
    std::optional<ImportReport> HandleImportedProfiles(const ProfileList& imported);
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
    CGlobalSettings();
    void BuildProfileList();
    void ReadCustomProfileList();
    void MigrateSuplSettings();
    /// Makes this the custom list, if it can be saved. The caller holds the lock.
    bool SaveCustomList(ProfileList list);

    const PatternList* GetDeviceList(std::string_view name, std::optional<PatternList>& cache);

    std::mutex m_mutex;
    std::optional<PatternList> m_mgmtDeviceList, m_gpsDeviceList, m_ndisDeviceList, m_nistServerList;
    ProfileList m_predefinedProfiles, m_customProfiles;
    std::vector<SuplProfile> m_autoSuplProfiles;
    /// The custom list was read from the file or has been written to it, so saving over it loses nothing.
    bool m_ownsCustomFile = false;
};

}  // namespace trv
