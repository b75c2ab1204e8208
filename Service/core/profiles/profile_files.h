#pragma once

// The files of connection and SUPL profiles: 8-bit text, a profile to a line, with commas and no quoting.
// Every list comes out in the reverse of the file's order.

#include <optional>
#include <string_view>

#include "Service/core/profiles/profile.h"
#include "debuglog/log.h"

namespace trv {

/// What a reader has to say about a file, for the log. It never holds a password.
struct Remark {
    log::Level level;
    std::string text;
};
using Remarks = std::vector<Remark>;

struct PredefinedProfiles {
    ProfileList profiles;
    std::vector<SuplProfile> suplProfiles;
    size_t lineCount = 0;
};

// These three skip the lines that they cannot use.
PredefinedProfiles ParsePredefinedProfiles(std::string_view file, Remarks& remarks);
ProfileList ParseCustomProfiles(std::string_view file, Remarks& remarks);
/// The last line, provided that some line has settings.
std::optional<SuplProfile> ParseCustomSuplProfile(std::string_view file, Remarks& remarks);

/// Nothing when any line is bad.
std::optional<ProfileList> ParseImportedProfiles(std::string_view file, Remarks& remarks);

/// Whether the profile would be read back as it is: no text is too long, or holds a comma or a control byte.
bool IsStorable(const ConnectionProfile& profile);
bool IsStorable(const SuplProfile& profile);

std::string FormatCustomProfiles(const ProfileList& profiles);
std::string FormatCustomSuplProfile(const SuplProfile& profile);

}  // namespace trv
