// Listing, changing, choosing and importing connection profiles.

#include <algorithm>

#include "Service/commands/commands.h"
#include "Service/core/module_state.h"
#include "Service/core/profiles/profile_files.h"
#include "Service/core/settings.h"
#include "platform/text.h"

namespace trv {
namespace {

CGlobalSettings& Settings() {
    return CGlobalSettings::GetInstance();
}

// ---- The list of profiles ----

struct ListEntry {
    /// What is left out first when the list is too long for a packet.
    enum Kind { Foreign, HomeCountry, Custom } kind;
    Bytes bytes;
};

Bytes EntryBytes(const ConnectionProfile& profile, bool extended) {
    PayloadWriter out;
    out.I32(profile.nProfileId).I32(profile.nClientValue).Text16(Widen(profile.szProfileName));
    if (extended)
        out.Text16(Widen(profile.szExtendedName));
    out.Text16(Widen(profile.szUserName)).Text16(Widen(profile.szPassword));
    out.Text16(Widen(profile.szDns1)).Text16(Widen(profile.szDns2)).Text(profile.szApn);
    if (extended)
        out.Text(profile.szSecondaryApn);
    return out.Text(profile.szAuthProt).Text16(Widen(profile.szStaticIp)).Align().Take();
}

void ShortenToFit(std::vector<ListEntry>& entries, size_t room) {
    size_t size = 0;
    for (const ListEntry& entry : entries)
        size += entry.bytes.size();
    for (const auto kind : {ListEntry::Foreign, ListEntry::HomeCountry, ListEntry::Custom}) {
        for (auto entry = entries.rbegin(); entry != entries.rend() && size > room; ++entry) {
            if (entry->kind == kind) {
                size -= entry->bytes.size();
                entry->bytes.clear();
            }
        }
    }
    std::erase_if(entries, [](const ListEntry& entry) { return entry.bytes.empty(); });
}

// ---- A profile from a client ----

struct WireField {
    std::string ConnectionProfile::*text;
    bool wide;
    size_t maxLength;
    const char* name;
};

constexpr WireField kUpdateFields[] = {
    {&ConnectionProfile::szProfileName, true, kMaxProfileName, "name"},
    {&ConnectionProfile::szUserName, true, kMaxProfileText, "username"},
    {&ConnectionProfile::szPassword, true, kMaxProfileText, "password"},
    {&ConnectionProfile::szDns1, true, kMaxProfileText, "DNS1"},
    {&ConnectionProfile::szDns2, true, kMaxProfileText, "DNS2"},
    {&ConnectionProfile::szApn, false, kMaxProfileText, "apn"},
    {&ConnectionProfile::szAuthProt, false, kMaxAuthProt, "AuthProt"},
    {&ConnectionProfile::szStaticIp, true, kMaxProfileText, "static IP"},
};

/// Up to its NUL, or as far as the payload goes.
std::u16string Text16OrRest(PayloadReader& in) {
    std::u16string text;
    while (const char16_t unit = in.U16())
        text += unit;
    return text;
}

bool ReadProfileTexts(PayloadReader& in, ConnectionProfile& profile) {
    constexpr char kCaller[] = "CCmdProfileHandler::HandleUpdateProfileList";
    bool representable = true;
    for (const WireField& field : kUpdateFields) {
        const std::u16string text = field.wide ? Text16OrRest(in) : Widen(in.TextOrRest());
        if (text.size() > field.maxLength) {
            LOG_AS(kCaller, log::kWarning, "Too long %s length in profile", field.name);
            return false;
        }
        profile.*field.text = Narrow(text);
        representable = representable && Widen(profile.*field.text) == text;
    }
    if (representable && IsStorable(profile))
        return true;
    LOG_AS(kCaller, log::kWarning, "The profile holds a character that cannot be stored");
    return false;
}

/// As many as leave room for the other list of an import's answer.
std::string JoinNames(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        if (text.size() + name.size() + 2 > kMaxResponsePayload / 2)
            break;
        text.append(text.empty() ? "" : ",").append(name);
    }
    return text;
}

class CCmdProfileHandler final : public CCmd {
public:
    using CCmd::CCmd;
    const CmdKind& Kind() const override { return kind::kProfileHandler; }
    bool LogsAtResults() const override { return false; }

    /// A change keeps its whole payload, which its handler reads; the current profile and the lists take none.
    static void ReadPayload(PayloadReader& in, uint32_t cmdId) {
        if (cmdId != TRV_CMD_GET_CURRENT_PROFILE && cmdId != TRV_CMD_GET_PROFILE_LIST &&
            cmdId != TRV_CMD_GET_PROFILE_LIST_EX)
            in.Rest();
    }

private:
    static constexpr int32_t kNewProfile = -1;

    CmdProcessResult Process(CommandContext& context) override {
        switch (CmdId()) {
        case TRV_CMD_GET_CURRENT_PROFILE:
            return HandleGetCurrentProfile(context);
        case TRV_CMD_GET_PROFILE_LIST:
        case TRV_CMD_GET_PROFILE_LIST_EX:
            return HandleGetCurrentProfileList(context, CmdId() == TRV_CMD_GET_PROFILE_LIST_EX);
        case TRV_CMD_UPDATE_PROFILE:
            return HandleUpdateProfileList(context);
        case TRV_CMD_DELETE_PROFILE:
            return HandleDeleteProfile(context);
        case TRV_CMD_SET_CURRENT_PROFILE:
            return HandleSetCurrent(context);
        case TRV_CMD_IMPORT_PROFILE_LIST:
            return HandleImportList(context);
        default:
            return Respond(context, TRV_NOT_IMPLEMENTED);
        }
    }

    CmdProcessResult HandleGetCurrentProfile(CommandContext& context) {
        const auto profile = context.moduleState.GetProfileInUse();
        if (!profile) {
            LOG_INFO("Getting current profile (No profile set)");
            Respond(context, TRV_NO_PROFILE_SET);
            if (context.moduleState.GetProfileStatus() == MULTIPLE_AUTO_PROFILE_MATCHES_FOUND)
                context.moduleState.SendProfileEvent();
            return CMD_COMPLETED;
        }

        PayloadWriter out;
        out.I32(profile->nProfileId);
        for (const std::string& text : {profile->szProfileName, profile->szUserName, profile->szPassword,
                                        CGlobalSettings::GetPreferredApn(*profile), profile->szDns1,
                                        profile->szDns2, profile->szStaticIp})
            out.Text16(Widen(text));
        LOG_INFO("Getting current profile (id %d, name %s)", profile->nProfileId, profile->szProfileName);
        return Respond(context, TRV_NO_ERRORS, out.Take());
    }

    CmdProcessResult HandleGetCurrentProfileList(CommandContext& context, bool extended) {
        std::vector<ListEntry> entries;
        for (const ConnectionProfile& profile : Settings().GetProfileList()) {
            if (profile.nProfileId != kSpecialProfileId)
                entries.push_back({ListEntry::Custom, EntryBytes(profile, extended)});
        }
        const std::string homeMcc = context.moduleState.GetImsiMcc();
        for (const ConnectionProfile& profile : Settings().GetPredefinedProfileList()) {
            const bool home = std::to_string(profile.nMcc) == homeMcc;
            entries.push_back(
                {home ? ListEntry::HomeCountry : ListEntry::Foreign, EntryBytes(profile, extended)});
        }
        ShortenToFit(entries, kMaxResponsePayload - sizeof(uint32_t));

        LOG_INFO("Getting profile list (nProfiles %d)", entries.size());
        PayloadWriter out;
        out.U32(static_cast<uint32_t>(entries.size()));
        for (const ListEntry& entry : entries)
            out.Raw(entry.bytes);
        return Respond(context, TRV_NO_ERRORS, out.Take());
    }

    CmdProcessResult HandleUpdateProfileList(CommandContext& context) {
        PayloadReader in{m_request.payload};
        // At least the two words and eight bytes of the texts.
        if (!in.LongerThan(15)) {
            LOG_WARNING("Too short payload for an update profile command");
            return Respond(context, TRV_INVALID_PARAMETER);
        }
        ConnectionProfile profile{.nProfileId = in.I32(), .nClientValue = in.I32()};
        if (profile.nProfileId == 0) {
            LOG_WARNING("Cannot modify profile ID 0 (zero)");
            return Respond(context, TRV_INVALID_PARAMETER);
        }
        if (profile.nProfileId > 0 && !Settings().GetCustomProfile(profile.nProfileId)) {
            LOG_WARNING("Custom profile not found");
            return Respond(context, TRV_NO_SUCH_CUSTOM_PROFILE);
        }
        if (!ReadProfileTexts(in, profile))
            return Respond(context, TRV_INVALID_PARAMETER);

        if (profile.nProfileId > 0)
            return ModifyProfile(context, profile);
        if (profile.nProfileId == kNewProfile)
            return AddProfile(context, profile);
        LOG_WARNING("Strange behaviour");
        return Respond(context, TRV_INTERNAL_ERROR);
    }

    CmdProcessResult ModifyProfile(CommandContext& context, const ConnectionProfile& profile) {
        if (!Settings().ReplaceProfile(profile))
            return Respond(context, TRV_INTERNAL_ERROR);
        LOG_INFO("Successfully modified profile (nProfileId %d, szProfileName %s)", profile.nProfileId,
                 profile.szProfileName);
        context.moduleState.OnCustomProfilesChanged();
        return Respond(context, TRV_NO_ERRORS, Words(0));
    }

    CmdProcessResult AddProfile(CommandContext& context, const ConnectionProfile& profile) {
        const auto id = Settings().AddProfile(profile);
        if (!id)
            return Respond(context, TRV_INTERNAL_ERROR);
        LOG_INFO("Successfully added profile (nProfileId %d, szProfileName %s)", *id, profile.szProfileName);
        return Respond(context, TRV_NO_ERRORS, Words(*id));
    }

    CmdProcessResult HandleDeleteProfile(CommandContext& context) {
        PayloadReader in{m_request.payload};
        const int32_t id = in.I32();
        if (!in.Done()) {
            LOG_WARNING("invalid payload size for a delete profile command");
            return Respond(context, TRV_INVALID_PARAMETER);
        }
        if (const ErrorCode error = Settings().DeleteCustomProfile(id)) {
            LOG_WARNING("Failed to delete custom profile");
            return Respond(context, error);
        }
        LOG_INFO("Successfully deleted profile (id %d)", id);
        context.moduleState.OnCustomProfilesChanged();
        return Respond(context, TRV_NO_ERRORS);
    }

    CmdProcessResult HandleSetCurrent(CommandContext& context) {
        PayloadReader in{m_request.payload};
        const int32_t id = in.I32();
        if (!in.Done()) {
            LOG_WARNING("Invalid or missing paramter for command");
            return Fail(context, TRV_INVALID_PARAMETER);
        }
        if (id != 0) {
            const auto profile = Settings().GetCustomProfile(id);
            if (!profile) {
                LOG_WARNING("Invalid Profile ID, ignoring command");
                return Respond(context, TRV_NO_SUCH_CUSTOM_PROFILE);
            }
            LOG_INFO("Custom Profile OK: Name=%s, apn=%s", profile->szProfileName, profile->szApn);
        }
        if (!CGlobalSettings::Set(setting::ProfileId, id))
            return Respond(context, TRV_INTERNAL_ERROR);
        context.moduleState.SearchFindAndSetAnApnIfPossible();
        LOG_INFO("Successfully set current profile (id %d)", id);
        return Respond(context, TRV_NO_ERRORS);
    }

    CmdProcessResult HandleImportList(CommandContext& context) {
        PayloadReader in{m_request.payload};
        // Not even one UTF-16 unit.
        if (!in.LongerThan(sizeof(char16_t) - 1)) {
            LOG_WARNING("Import profile list doesn't contain payload (payload size %d)",
                        m_request.payload.size());
            return Fail(context, TRV_INVALID_PARAMETER);
        }
        LOG_INFO("Received import profile list request");
        const auto imported = CGlobalSettings::ReadImportedProfileList(Text16OrRest(in), ClientId());
        if (!imported) {
            LOG_WARNING("Invalid import profile list.");
            return Respond(context, TRV_NO_VALID_DATA);
        }
        const auto report = Settings().HandleImportedProfiles(*imported);
        if (report.result != TRV_NO_ERRORS)
            return Respond(context, report.result);
        context.moduleState.OnCustomProfilesChanged();

        const std::string existing = JoinNames(report.predefined);
        const std::string overwritten = JoinNames(report.overwritten);
        LOG_INFO("Import profile list request completed (existing: \"%s\", overwritten: \"%s\")", existing,
                 overwritten);
        return Respond(context, TRV_NO_ERRORS, PayloadWriter{}.Text(existing).Text(overwritten).Take());
    }
};

}  // namespace

void AddProfileCommands(Catalog& catalog) {
    catalog.AddRequestsReading<CCmdProfileHandler>({TRV_CMD_GET_CURRENT_PROFILE, TRV_CMD_GET_PROFILE_LIST,
                                                    TRV_CMD_GET_PROFILE_LIST_EX, TRV_CMD_UPDATE_PROFILE,
                                                    TRV_CMD_DELETE_PROFILE, TRV_CMD_SET_CURRENT_PROFILE,
                                                    TRV_CMD_IMPORT_PROFILE_LIST});
}

}  // namespace trv
