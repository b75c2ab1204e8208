#include "Service/core/profiles/profile_files.h"

#include <algorithm>

#include "Service/core/profiles/csv.h"
#include "platform/text.h"

namespace trv {
namespace {

using csv::Fields;

constexpr size_t kMaxLine = 199;
/// The files that the service writes itself have room for every field at its full width.
constexpr size_t kMaxCustomLine = 319;
constexpr size_t kMaxMncText = 99;
constexpr size_t kMaxProtocolText = 79;
constexpr size_t kMaxIpType = 19;

constexpr char kLineTooLong[] = "Too long line in profile list.";

template <class Profile>
struct Column {
    std::string Profile::*text;
    size_t maxLength;
    /// Logged when the column is bad. Without it, the column may be.
    const char* complaint = nullptr;
};

constexpr Column<ConnectionProfile> kCustomColumns[] = {
    {&ConnectionProfile::szProfileName, kMaxProfileName, "Not Valid Profile Name field"},
    {&ConnectionProfile::szApn, kMaxProfileText, "Not Valid APN field"},
    {&ConnectionProfile::szUserName, kMaxProfileText},
    {&ConnectionProfile::szPassword, kMaxProfileText},
    {&ConnectionProfile::szDns1, kMaxProfileText},
    {&ConnectionProfile::szDns2, kMaxProfileText},
    {&ConnectionProfile::szAuthProt, kMaxAuthProt},
    {&ConnectionProfile::szStaticIp, kMaxProfileText},
};

constexpr Column<SuplProfile> kSuplColumns[] = {
    {&SuplProfile::szProfileName, kMaxProfileName}, {&SuplProfile::szSlpAddress, kMaxSlpAddress},
    {&SuplProfile::szApn, kMaxProfileText},         {&SuplProfile::szUserName, kMaxProfileText},
    {&SuplProfile::szPassword, kMaxProfileText},    {&SuplProfile::szAuthProt, kMaxAuthProt},
};

constexpr Column<ConnectionProfile> kImportColumns[] = {
    {&ConnectionProfile::szProfileName, kMaxProfileName, "Invalid ProfileName field"},
    {&ConnectionProfile::szApn, kMaxProfileText, "Invalid APN field"},
    {&ConnectionProfile::szUserName, kMaxProfileText, "Invalid UserName field"},
    {&ConnectionProfile::szPassword, kMaxProfileText, "Invalid Password field"},
    {&ConnectionProfile::szStaticIp, kMaxProfileText, "Invalid StaticIP field"},
    {&ConnectionProfile::szDns1, kMaxProfileText, "Invalid Dns1 field"},
    {&ConnectionProfile::szDns2, kMaxProfileText, "Invalid Dns2 field"},
};

/// In the order of the flags of `szAuthProt`.
constexpr std::string_view kProtocols[] = {"ms-chapv2", "ms-chap", "chap", "pap", "none"};

std::nullopt_t Refuse(Remarks& remarks, std::string reason) {
    remarks.push_back({log::kWarning, std::move(reason)});
    return std::nullopt;
}

/// The lines that are complete and not too long.
std::vector<std::string_view> UsableLines(std::string_view file, size_t maxLength, const char* tooLong,
                                          Remarks& remarks) {
    std::vector<std::string_view> lines;
    for (const csv::Line& line : csv::Lines(file)) {
        if (line.ended && line.text.size() > maxLength)
            Refuse(remarks, tooLong);
        else if (line.ended)
            lines.push_back(line.text);
    }
    return lines;
}

template <class Profile, size_t Count>
bool FitsColumns(const Profile& profile, const Column<Profile> (&columns)[Count]) {
    return std::ranges::all_of(columns, [&](const Column<Profile>& column) {
        return (profile.*column.text).size() <= column.maxLength && csv::IsPlainField(profile.*column.text);
    });
}

template <class Profile, size_t Count>
std::string FormatColumns(int32_t id, const Profile& profile, const Column<Profile> (&columns)[Count]) {
    std::string line = std::to_string(id);
    for (const Column<Profile>& column : columns)
        line.append(",").append(profile.*column.text);
    return line;
}

int32_t ParseIpType(Fields& fields) {
    return fields.TextOrEmpty(kMaxIpType).starts_with("IPV6");
}

// ---- Predefined profiles ----

bool IsVersionComment(std::string_view line) {
    std::string_view marker = "19073-QLV105034";
    for (const char c : line) {
        if (marker.starts_with(c))
            marker.remove_prefix(1);
    }
    return marker.empty() && line.size() >= 21 && line.size() <= 49;
}

/// Every protocol that the text mentions.
std::string AllowedProtocols(std::string_view text, Remarks& remarks) {
    if (text.empty())
        return kDefaultAuthProt;
    std::string flags;
    for (const std::string_view protocol : kProtocols)
        flags += FindNoCase(text, protocol) == text.npos ? '0' : '1';
    if (flags == "00000")
        remarks.push_back({log::kCritical, "Auto Profile List: Authentication protocol entry not recognized."});
    return flags;
}

/// The columns that a line cannot do without.
std::optional<ConnectionProfile> ParseNetworkAndApn(Fields& fields, Remarks& remarks) {
    const auto mcc = fields.Number();
    if (!mcc)
        return Refuse(remarks, "Not Valid MCC field");
    const auto threeDigits = fields.Text(1);
    if (threeDigits != "T" && threeDigits != "F")
        return Refuse(remarks, "Not Valid MNC length field");
    ConnectionProfile profile{.nMcc = *mcc, .nMncLength = threeDigits == "T" ? 3 : 2};

    const std::string mncs = fields.TextOrEmpty(kMaxMncText);
    for (const std::string_view text : csv::Split(mncs, ';')) {
        if (const auto mnc = csv::LeadingNumber(text); mnc >= 0)
            profile.pMncList.push_back(*mnc);
    }
    if (profile.pMncList.empty())
        return Refuse(remarks, "Not Valid MNC field");

    const auto name = fields.Text(kMaxProfileName);
    if (!name)
        return Refuse(remarks, "Not Valid Operator field");
    profile.szProfileName = profile.szOperator = *name;

    const auto apn = fields.Text(kMaxProfileText);
    if (!apn)
        return Refuse(remarks, Format("Not Valid APN field (profile %s)", *name));
    if (apn->empty())
        remarks.push_back({log::kWarning, Format("Empty APN field (profile %s)", *name)});
    profile.szApn = *apn;
    return profile;
}

SuplProfile ParseSuplColumns(Fields& fields, const ConnectionProfile& network) {
    SuplProfile supl{.nMcc = network.nMcc, .nMncLength = network.nMncLength, .pMncList = network.pMncList};
    if (const auto address = fields.Text(kMaxSlpAddress)) {
        supl.szProfileName = network.szOperator;
        supl.szSlpAddress = *address;
    }
    supl.szApn = fields.TextOrEmpty(kMaxProfileText);
    supl.szUserName = fields.TextOrEmpty(kMaxProfileText);
    supl.szPassword = fields.TextOrEmpty(kMaxProfileText);
    return supl;
}

void ParseProfileLine(std::string_view line, PredefinedProfiles& lists, Remarks& remarks) {
    Fields fields{line, Fields::Skip};
    std::optional<ConnectionProfile> profile = ParseNetworkAndApn(fields, remarks);
    if (!profile)
        return;
    profile->szUserName = fields.TextOrEmpty(kMaxProfileText);
    profile->szPassword = fields.TextOrEmpty(kMaxProfileText);
    profile->szDns1 = fields.TextOrEmpty(kMaxProfileText);
    profile->nAutoLoad = fields.Number().value_or(0);
    profile->szSecondaryApn = fields.TextOrEmpty(kMaxProfileText);
    profile->szDns2 = fields.TextOrEmpty(kMaxProfileText);
    profile->szAuthProt = AllowedProtocols(fields.TextOrEmpty(kMaxProtocolText), remarks);
    SuplProfile supl = ParseSuplColumns(fields, *profile);
    profile->szExtendedName = fields.TextOrEmpty(kMaxProfileName);
    const std::string ipType = fields.TextOrEmpty(kMaxIpType);
    supl.nIpType = ParseIpType(fields);

    if (supl.HasSettings())
        lists.suplProfiles.push_back(std::move(supl));
    if (ipType.starts_with("IPV4")) {
        lists.profiles.push_back(std::move(*profile));
    } else {
        remarks.push_back({log::kInfo, Format("Unsupported IP type (profile %s, IP type \"%s\")",
                                              profile->szProfileName, ipType)});
    }
}

// ---- Custom and imported profiles ----

std::optional<ConnectionProfile> ParseCustomProfileLine(std::string_view line, Remarks& remarks) {
    Fields fields{line, Fields::Keep};
    const auto id = fields.Number();
    if (!id)
        return Refuse(remarks, "Not Valid ProfileId field");
    ConnectionProfile profile{.nProfileId = *id};
    for (const auto& column : kCustomColumns) {
        const auto text = fields.Text(column.maxLength);
        if (!text && column.complaint)
            return Refuse(remarks, column.complaint);
        profile.*column.text = text.value_or("");
    }
    return profile;
}

/// The first protocol that the text mentions. Plain MS-CHAP counts as CHAP.
std::string ChosenProtocol(std::string_view text) {
    for (const size_t flag : {0, 2, 3, 4}) {
        if (FindNoCase(text, kProtocols[flag]) != text.npos)
            return std::string(std::size(kProtocols), '0').replace(flag, 1, "1");
    }
    return kDefaultAuthProt;
}

std::optional<ConnectionProfile> ParseImportedLine(const csv::Line& line, Remarks& remarks) {
    if (line.text.size() > kMaxLine)
        return Refuse(remarks, "Too long line in imported profile list.");
    // By number, since the line may hold a password, or be from a file that its client could not read itself.
    if (std::ranges::count(line.text, ',') != std::ssize(kImportColumns))
        return Refuse(remarks, Format("Invalid profile format (line %d)", line.number));

    Fields fields{line.text, Fields::Skip};
    ConnectionProfile profile;
    for (const auto& column : kImportColumns) {
        const auto text = fields.Text(column.maxLength);
        if (!text || !csv::IsPlainField(*text))
            return Refuse(remarks, column.complaint);
        profile.*column.text = *text;
    }
    if (profile.szProfileName.empty())
        return Refuse(remarks, "Empty ProfileName field");
    profile.szAuthProt = ChosenProtocol(fields.TextOrEmpty(kMaxProtocolText));
    return profile;
}

}  // namespace

PredefinedProfiles ParsePredefinedProfiles(std::string_view file, Remarks& remarks) {
    PredefinedProfiles lists;
    for (const std::string_view line : UsableLines(file, kMaxLine, kLineTooLong, remarks)) {
        ++lists.lineCount;
        if (!csv::IsComment(line))
            ParseProfileLine(line, lists, remarks);
        else if (IsVersionComment(line))
            remarks.push_back({log::kInfo, Format("ProfileList version: %s", csv::SkipBlanks(line).substr(1))});
    }
    std::ranges::reverse(lists.profiles);
    std::ranges::reverse(lists.suplProfiles);
    return lists;
}

ProfileList ParseCustomProfiles(std::string_view file, Remarks& remarks) {
    ProfileList profiles;
    for (const std::string_view line : UsableLines(file, kMaxCustomLine, kLineTooLong, remarks)) {
        if (csv::IsComment(line))
            continue;
        if (auto profile = ParseCustomProfileLine(line, remarks))
            profiles.push_back(std::move(*profile));
    }
    std::ranges::reverse(profiles);
    return profiles;
}

std::optional<SuplProfile> ParseCustomSuplProfile(std::string_view file, Remarks& remarks) {
    SuplProfile profile;
    bool found = false;
    for (const std::string_view line :
         UsableLines(file, kMaxCustomLine, "Too long line in custom supl profile list.", remarks)) {
        Fields fields{line, Fields::Keep};
        profile.nProfileId = fields.Number().value_or(kCustomSuplProfileId);
        for (const auto& column : kSuplColumns)
            profile.*column.text = fields.TextOrEmpty(column.maxLength);
        profile.nIpType = ParseIpType(fields);
        found = found || profile.HasSettings();
    }
    return found ? std::optional{profile} : std::nullopt;
}

std::optional<ProfileList> ParseImportedProfiles(std::string_view file, Remarks& remarks) {
    ProfileList profiles;
    for (const csv::Line& line : csv::Lines(file)) {
        auto profile = ParseImportedLine(line, remarks);
        if (!profile)
            return std::nullopt;
        profiles.push_back(std::move(*profile));
    }
    std::ranges::reverse(profiles);
    return profiles;
}

bool IsStorable(const ConnectionProfile& profile) {
    return FitsColumns(profile, kCustomColumns);
}

bool IsStorable(const SuplProfile& profile) {
    return FitsColumns(profile, kSuplColumns);
}

std::string FormatCustomProfiles(const ProfileList& profiles) {
    std::string file;
    for (const ConnectionProfile& profile : profiles)
        file += FormatColumns(profile.nProfileId, profile, kCustomColumns) + "\r\n";
    return file;
}

std::string FormatCustomSuplProfile(const SuplProfile& profile) {
    return FormatColumns(kCustomSuplProfileId, profile, kSuplColumns) +
           (profile.nIpType == 1 ? ",IPV6\r\n" : ",IPV4\r\n");
}

}  // namespace trv
