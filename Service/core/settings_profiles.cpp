// The profile lists, and the files in the installation folder.

#include <algorithm>
#include <set>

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

template <class List>
auto FindProfileByName(List& list, const std::string& name) {
    return std::ranges::find(list, name, &ConnectionProfile::szProfileName);
}

bool IsImported(const ConnectionProfile& profile) {
    return profile.nProfileId >= kFirstImportedProfileId;
}

/// True when it took the place of one of the user's profiles.
bool MergeImported(ProfileList& list, ConnectionProfile profile) {
    constexpr char kCaller[] = "CGlobalSettings::HandleImportedProfiles";
    const auto namesake = FindProfileByName(list, profile.szProfileName);
    const bool exists = namesake != list.end();
    if (exists && IsImported(*namesake)) {
        profile.nProfileId = namesake->nProfileId;
        LOG_AS(kCaller, log::kInfo, "Existing imported profile - update (name: %s, id: %d)",
               profile.szProfileName, profile.nProfileId);
        *namesake = std::move(profile);
        return false;
    }

    // No list is long enough to use up this range.
    profile.nProfileId = *NextId(list, kFirstImportedProfileId, kSpecialProfileId - 1);
    if (exists) {
        LOG_AS(kCaller, log::kInfo, "Existing custom profile - overwrite (name: %s, id: %d)",
               profile.szProfileName, namesake->nProfileId);
        list.erase(namesake);
    } else {
        LOG_AS(kCaller, log::kInfo, "New imported profile - add (name: %s, id: %d)", profile.szProfileName,
               profile.nProfileId);
    }
    list.insert(list.begin(), std::move(profile));
    return exists;
}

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

std::optional<ProfileList> CGlobalSettings::ReadImportedProfileList(std::u16string_view path) {
    if (const auto file = os::ReadFile(ToUtf8(path), kMaxImportBytes))
        return ParseAndLog("CGlobalSettings::ReadImportedProfileList", ParseImportedProfiles, *file);
    LOG_INFO("Failed to open (r) imported connection profile list file on specified path (%ls)", path);
    return std::nullopt;
}

std::optional<CGlobalSettings::ImportReport> CGlobalSettings::HandleImportedProfiles(
    const ProfileList& imported) {
    const std::lock_guard lock{m_mutex};
    ProfileList list = m_customProfiles;
    ImportReport report;
    for (const ConnectionProfile& profile : imported) {
        const std::string& name = profile.szProfileName;
        if (FindProfileByName(m_predefinedProfiles, name) != m_predefinedProfiles.end()) {
            LOG_INFO("Existing predefined profile - don't add (name: %s)", name);
            report.predefined.insert(report.predefined.begin(), name);
        } else if (MergeImported(list, profile)) {
            report.overwritten.insert(report.overwritten.begin(), name);
        }
    }
    if (list != m_customProfiles && !SaveCustomList(std::move(list)))
        return std::nullopt;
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
