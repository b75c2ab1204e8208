// The profile lists, and the files in the installation folder.

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "Service/core/client_connections.h"
#include "Service/core/profiles/profile_files.h"
#include "Service/core/settings.h"
#include "platform/files.h"
#include "platform/text.h"

namespace trv {
namespace {

constexpr int kLogComponent = log::kSettings;

constexpr char kPredefinedFile[] = "ConnectionProfiles.csv";
constexpr char kCustomFile[] = "CustomProfiles.csv";
constexpr char kCustomSuplFile[] = "CustomSuplProfiles.csv";
constexpr char kHistoryFile[] = "history.dat";

constexpr size_t kMaxImportBytes = size_t{1} << 20;

std::optional<std::string> InstalledFile(const char* operation, std::string_view name) {
    if (const auto folder = CGlobalSettings::ReadWide(setting::TrelvanePath))
        return os::JoinPath(ToUtf8(*folder), name);
    LOG_AS(operation, log::kError, "Could not read settings (TrelvanePath)");
    return std::nullopt;
}

template <class Result>
Result ParseAndLog(const char* operation, Result parse(std::string_view, Remarks&), std::string_view file) {
    Remarks remarks;
    Result result = parse(file, remarks);
    for (const Remark& remark : remarks)
        LOG_AS(operation, remark.level, "%s", remark.text);
    return result;
}

/// One more than the largest id in use between `first` and `last`; once that is used up, the lowest free one.
std::optional<int32_t> NextId(const ProfileList& list, int32_t first, int32_t last) {
    std::set<int32_t> used;
    for (const ConnectionProfile& profile : list) {
        if (profile.nProfileId >= first && profile.nProfileId <= last)
            used.insert(profile.nProfileId);
    }
    int32_t id = used.empty() || used.contains(last) ? first : *used.rbegin() + 1;
    while (used.contains(id))
        ++id;
    return id <= last ? std::optional{id} : std::nullopt;
}

template <class List>
auto FindProfileById(List& list, int32_t id) {
    return std::ranges::find(list, id, &ConnectionProfile::nProfileId);
}

bool IsImported(const ConnectionProfile& profile) {
    return profile.nProfileId >= kFirstImportedProfileId;
}

/// Merges imported profiles into the custom list, in work that grows with the two lists and no more: the file
/// may hold thousands of them.
class ImportMerge {
public:
    explicit ImportMerge(ProfileList list) : m_kept(std::move(list)), m_erased(m_kept.size()) {
        for (size_t i = 0; i < m_kept.size(); ++i) {
            // The first of a name is the one that an import finds.
            m_byName.emplace(m_kept[i].szProfileName, Place{false, i});
            if (IsInImportedRange(m_kept[i].nProfileId))
                m_usedIds.insert(m_kept[i].nProfileId);
        }
        m_nextId = m_usedIds.empty() || m_usedIds.contains(kLastId) ? kFirstImportedProfileId
                                                                    : *m_usedIds.rbegin() + 1;
    }

    /// True when it took the place of one of the user's profiles.
    bool Merge(ConnectionProfile profile) {
        constexpr char kCaller[] = "CGlobalSettings::HandleImportedProfiles";
        const auto namesake = m_byName.find(profile.szProfileName);
        const bool exists = namesake != m_byName.end();
        if (exists && IsImported(At(namesake->second))) {
            ConnectionProfile& old = At(namesake->second);
            profile.nProfileId = old.nProfileId;
            LOG_AS(kCaller, log::kInfo, "Existing imported profile - update (name: %s, id: %d)",
                   profile.szProfileName, profile.nProfileId);
            old = std::move(profile);
            return false;
        }

        profile.nProfileId = NewId();
        if (exists) {
            // Every profile added here is an imported one, so this one is from the list as it was.
            LOG_AS(kCaller, log::kInfo, "Existing custom profile - overwrite (name: %s, id: %d)",
                   profile.szProfileName, At(namesake->second).nProfileId);
            m_erased[namesake->second.index] = true;
        } else {
            LOG_AS(kCaller, log::kInfo, "New imported profile - add (name: %s, id: %d)", profile.szProfileName,
                   profile.nProfileId);
        }
        m_byName.insert_or_assign(profile.szProfileName, Place{true, m_added.size()});
        m_added.push_back(std::move(profile));
        return exists;
    }

    /// Each added profile goes to the head of the list, so the last one comes first.
    ProfileList Result() && {
        ProfileList list{std::make_move_iterator(m_added.rbegin()), std::make_move_iterator(m_added.rend())};
        for (size_t i = 0; i < m_kept.size(); ++i) {
            if (!m_erased[i])
                list.push_back(std::move(m_kept[i]));
        }
        return list;
    }

private:
    static constexpr int32_t kLastId = kSpecialProfileId - 1;

    struct Place {
        bool added;
        size_t index;
    };

    static bool IsInImportedRange(int32_t id) { return id >= kFirstImportedProfileId && id <= kLastId; }
    ConnectionProfile& At(Place place) { return place.added ? m_added[place.index] : m_kept[place.index]; }

    /// One more than the largest id in use; once the range is used up to its end, the lowest free one. No
    /// list is long enough to use up the whole range.
    int32_t NewId() {
        while (m_usedIds.contains(m_nextId))
            ++m_nextId;
        const int32_t id = m_nextId;
        m_usedIds.insert(id);
        m_nextId = id == kLastId ? kFirstImportedProfileId : id + 1;
        return id;
    }

    ProfileList m_kept;
    std::vector<bool> m_erased;
    ProfileList m_added;
    std::unordered_map<std::string, Place> m_byName;
    std::set<int32_t> m_usedIds;
    int32_t m_nextId;
};

}  // namespace

CGlobalSettings::CGlobalSettings() {
    BuildProfileList();
    ReadCustomProfileList();
    MigrateSuplSettings();
}

void CGlobalSettings::BuildProfileList() {
    const auto path = InstalledFile("CGlobalSettings::BuildProfileList", kPredefinedFile);
    if (!path)
        return;
    auto file = os::ReadFile(*path);
    if (!file) {
        LOG_ERROR("Failed to open (r) connection profile list file on specified path (%s)", *path);
        if (file = os::ReadFile(kPredefinedFile); !file)
            return;
        LOG_INFO("Opened (r) connection profile list file from current directory");
    }
    auto lists = ParseAndLog("CGlobalSettings::ParseProfileLine", ParsePredefinedProfiles, *file);
    m_predefinedProfiles = std::move(lists.profiles);
    m_autoSuplProfiles = std::move(lists.suplProfiles);
    LOG_INFO("ProfileList Parsed: %d lines, %d profiles, %d suplProfiles", lists.lineCount,
             m_predefinedProfiles.size(), m_autoSuplProfiles.size());
}

const std::string& CGlobalSettings::GetPreferredApn(const ConnectionProfile& profile) {
    const bool secondary = !profile.szSecondaryApn.empty() && Get(setting::LastSuccessfulApn) == 2;
    return secondary ? profile.szSecondaryApn : profile.szApn;
}

// ---- Custom connection profiles ----

void CGlobalSettings::ReadCustomProfileList() {
    const auto path = InstalledFile("CGlobalSettings::ReadCustomProfileList", kCustomFile);
    if (!path)
        return;
    auto file = os::ReadFile(*path);
    m_ownsCustomFile = file.has_value();
    if (!file) {
        LOG_INFO("Failed to open (r) custom connection profile list file on specified path (%s)", *path);
        if (file = os::ReadFile(kCustomFile); !file)
            return;
        LOG_INFO("Opened (r) custom connection profile list file from current directory");
    }
    m_customProfiles = ParseAndLog("CGlobalSettings::ParseCustomProfileLine", ParseCustomProfiles, *file);
}

bool CGlobalSettings::SaveCustomList(ProfileList list) {
    const auto path = InstalledFile("CGlobalSettings::SaveCustomList", kCustomFile);
    if (!path)
        return false;
    const bool wouldLoseProfiles = !m_ownsCustomFile && os::PathExists(*path);
    if (wouldLoseProfiles ||
        !os::WriteFileAtomically(*path, FormatCustomProfiles(list), os::FileAccess::AdministratorsOnly)) {
        LOG_ERROR("Failed to open (w) custom connection profile list file on specified path (%s)", *path);
        return false;
    }
    m_ownsCustomFile = true;
    m_customProfiles = std::move(list);
    return true;
}

ProfileList CGlobalSettings::GetProfileList() {
    const std::lock_guard lock{m_mutex};
    return m_customProfiles;
}

std::optional<ConnectionProfile> CGlobalSettings::GetCustomProfile(int32_t id) {
    const std::lock_guard lock{m_mutex};
    const auto profile = FindProfileById(m_customProfiles, id);
    return profile == m_customProfiles.end() ? std::nullopt : std::optional{*profile};
}

std::optional<int32_t> CGlobalSettings::AddProfile(ConnectionProfile profile) {
    const std::lock_guard lock{m_mutex};
    const auto id = NextId(m_customProfiles, 1, kFirstImportedProfileId - 1);
    if (!id || !IsStorable(profile))
        return std::nullopt;
    profile.nProfileId = *id;
    ProfileList list = m_customProfiles;
    list.insert(list.begin(), std::move(profile));
    return SaveCustomList(std::move(list)) ? id : std::nullopt;
}

bool CGlobalSettings::ReplaceProfile(const ConnectionProfile& profile) {
    const std::lock_guard lock{m_mutex};
    ProfileList list = m_customProfiles;
    const auto old = FindProfileById(list, profile.nProfileId);
    if (old == list.end() || !IsStorable(profile))
        return false;
    *old = profile;
    return SaveCustomList(std::move(list));
}

ErrorCode CGlobalSettings::DeleteCustomProfile(int32_t id) {
    if (id <= 0) {
        LOG_WARNING("Invalid profile ID");
        return TRV_INVALID_PARAMETER;
    }
    const std::lock_guard lock{m_mutex};
    ProfileList list = m_customProfiles;
    const auto profile = FindProfileById(list, id);
    if (profile == list.end()) {
        if (id != kSpecialProfileId)
            LOG_WARNING("Custom profile not found");
        return TRV_INVALID_PARAMETER;
    }
    list.erase(profile);
    return SaveCustomList(std::move(list)) ? TRV_NO_ERRORS : TRV_INTERNAL_ERROR;
}

// ---- Imported profiles ----

std::optional<ProfileList> CGlobalSettings::ReadImportedProfileList(std::u16string_view path,
                                                                    uint32_t clientId) {
    // As the client: a file that it may not read is, for it, a file that is not there.
    const os::ClientFile file = ReadClientFile(clientId, ToUtf8(path), kMaxImportBytes);
    if (file.status == os::ClientFileStatus::Read)
        return ParseAndLog("CGlobalSettings::ReadImportedProfileList", ParseImportedProfiles, file.content);
    if (file.status == os::ClientFileStatus::UnknownClient)
        LOG_WARNING("The program of client %d is not known: its file is not read", clientId);
    LOG_INFO("Failed to open (r) imported connection profile list file on specified path (%ls)", path);
    return std::nullopt;
}

CGlobalSettings::ImportReport CGlobalSettings::HandleImportedProfiles(const ProfileList& imported) {
    const std::lock_guard lock{m_mutex};
    std::unordered_set<std::string_view> predefinedNames;
    for (const ConnectionProfile& profile : m_predefinedProfiles)
        predefinedNames.insert(profile.szProfileName);
    ImportMerge merge{m_customProfiles};
    ImportReport report;
    for (const ConnectionProfile& profile : imported) {
        const std::string& name = profile.szProfileName;
        if (predefinedNames.contains(name)) {
            LOG_INFO("Existing predefined profile - don't add (name: %s)", name);
            report.predefined.push_back(name);
        } else if (merge.Merge(profile)) {
            report.overwritten.push_back(name);
        }
    }
    // The last name comes first.
    std::ranges::reverse(report.predefined);
    std::ranges::reverse(report.overwritten);
    ProfileList list = std::move(merge).Result();
    // Each import of new names adds to the list, which is kept in memory and read at every start.
    const auto importedIn = [](const ProfileList& profiles) {
        return static_cast<size_t>(std::ranges::count_if(profiles, [](const ConnectionProfile& profile) {
            return IsImported(profile) && profile.nProfileId != kSpecialProfileId;
        }));
    };
    // A list that an earlier version let grow past the limit may still take updates that add nothing.
    if (const size_t count = importedIn(list);
        count > kMaxImportedProfiles && count > importedIn(m_customProfiles)) {
        LOG_WARNING(
            "Import refused: it would leave %d imported profiles, past the limit of %d; none of the list is kept",
            count, kMaxImportedProfiles);
        return {.result = TRV_NO_VALID_DATA};
    }
    if (list != m_customProfiles && !SaveCustomList(std::move(list)))
        return {.result = TRV_INTERNAL_ERROR};
    return report;
}

bool CGlobalSettings::DeleteImportedProfiles() {
    const std::lock_guard lock{m_mutex};
    ProfileList kept;
    for (const ConnectionProfile& profile : m_customProfiles) {
        if (IsImported(profile))
            LOG_INFO("Delete imported profile (name: %s, id: %d)", profile.szProfileName, profile.nProfileId);
        else
            kept.push_back(profile);
    }
    return kept.size() != m_customProfiles.size() && SaveCustomList(std::move(kept));
}

// ---- The custom SUPL profile ----

std::optional<SuplProfile> CGlobalSettings::GetCustomSuplProfile(int32_t id) {
    constexpr char kCaller[] = "CGlobalSettings::GetCustomSuplProfile";
    if (id != kCustomSuplProfileId)
        return std::nullopt;
    const std::lock_guard lock{m_mutex};
    const auto path = InstalledFile(kCaller, kCustomSuplFile);
    const auto file = path ? os::ReadFile(*path) : std::nullopt;
    return file ? ParseAndLog(kCaller, ParseCustomSuplProfile, *file) : std::nullopt;
}

int32_t CGlobalSettings::SaveCustomSuplProfile(const SuplProfile& profile) {
    const std::lock_guard lock{m_mutex};
    const auto path = InstalledFile("CGlobalSettings::SaveCustomSuplProfile", kCustomSuplFile);
    if (!path || !IsStorable(profile))
        return 0;
    if (!os::WriteFileAtomically(*path, FormatCustomSuplProfile(profile), os::FileAccess::AdministratorsOnly)) {
        LOG_ERROR("Failed to open (w) custom supl profile list file on path %s", *path);
        return 0;
    }
    return kCustomSuplProfileId;
}

// Older versions kept the server in the registry, and its account among the connection profiles.
void CGlobalSettings::MigrateSuplSettings() {
    const ConnectionProfile account = GetCustomProfile(kSpecialProfileId).value_or(ConnectionProfile{});
    const SuplProfile supl{.szSlpAddress = GetSuplSlpAddress(),
                           .szApn = account.szApn,
                           .szUserName = account.szUserName,
                           .szPassword = account.szPassword,
                           .szAuthProt = account.szAuthProt};
    if (supl.HasSettings() && !(SaveCustomSuplProfile(supl) && SetSuplProfileId(kCustomSuplProfileId)))
        return;
    if (!supl.szSlpAddress.empty())
        SetSuplSlpAddress("");
    DeleteCustomProfile(kSpecialProfileId);
}

// ---- The history of connections ----

bool CGlobalSettings::ResetNetStatistics(int64_t time) {
    const std::lock_guard lock{m_mutex};
    const auto path = InstalledFile("CGlobalSettings::ResetNetStatistics", kHistoryFile);
    if (!path)
        return false;
    const auto history = os::PathExists(*path) ? os::ReadFile(*path) : "";
    if (history && os::WriteFileAtomically(*path, WithResetTime(*history, time)))
        return true;
    LOG_ERROR("Failed to write %s", *path);
    return false;
}

void CGlobalSettings::AppendNetStatistics(const FinishedConnection& connection) {
    const std::lock_guard lock{m_mutex};
    const auto path = InstalledFile("CGlobalSettings::AppendNetStatistics", kHistoryFile);
    if (!path)
        return;
    const bool isEmpty = !os::PathExists(*path) || os::ReadFile(*path, 0);
    const std::string firstLine = isEmpty ? WithResetTime("", connection.startTime) : "";
    // No other program may write to the history while a connection is added to it.
    const auto file = os::AppendFile::Open(*path, os::AppendFile::OnlyThisWriter);
    if (!file || !file->Append(firstLine + FormatHistoryLine(connection)) || !file->Commit())
        LOG_ERROR("Failed to write %s", *path);
}

}  // namespace trv
