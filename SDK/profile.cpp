#include "SDK/profile.h"

#include "SDK/method.h"
#include "platform/text.h"

namespace trv {
namespace {

constexpr int32_t kGenericProfileId = 0;
constexpr int32_t kNoProfileId = -1;
/// The kind of the profiles for which the service gives none.
constexpr int32_t kSystemKind = 2;

/// Adds or changes a profile. `answer` gets the new id, or 0 after a change.
MbnResult Save(const char* method, const ProfileEntry& entry, int32_t* answer) {
    Answer in = Method{method}.Ask(TRV_CMD_UPDATE_PROFILE, entry.Serialize());
    const int32_t id = in.I32();
    if (const MbnResult result = GiveRecord(in, answer, id))
        return result;
    return id == kNoProfileId ? E_MBN_FAILURE : MBN_OK;
}

class Profile final : public Object<IMbnConnectionProfile> {
public:
    explicit Profile(ProfileEntry entry) : m_entry(std::move(entry)) {}

    MbnResult GetProfileId(int32_t* id) override { return Give(id, m_entry.profileId); }
    MbnResult GetProfileKind(int32_t* kind) override { return Give(kind, m_entry.profileKind); }
    MbnResult GetName(MbnString* text) override { return Copy(m_entry.name, text); }
    MbnResult GetUserName(MbnString* text) override { return Copy(m_entry.userName, text); }
    MbnResult GetPassword(MbnString* text) override { return Copy(m_entry.password, text); }
    MbnResult GetPrimaryDns(MbnString* text) override { return Copy(m_entry.primaryDns, text); }
    MbnResult GetSecondaryDns(MbnString* text) override { return Copy(m_entry.secondaryDns, text); }
    MbnResult GetApn(MbnString* text) override { return Copy(m_entry.apn, text); }
    MbnResult GetAuthentication(MbnString* text) override { return Copy(m_entry.authentication, text); }
    MbnResult GetStaticIp(MbnString* text) override { return Copy(m_entry.staticIp, text); }

    MbnResult SetAsCurrent() override {
        return Method{"IMbnConnectionProfile::SetAsCurrent"}.Tell(TRV_CMD_SET_CURRENT_PROFILE, {Id()});
    }

    MbnResult Update(int32_t kind, const MbnChar* name, const MbnChar* userName, const MbnChar* password,
                     const MbnChar* apn, const MbnChar* authentication, const MbnChar* primaryDns,
                     const MbnChar* secondaryDns, const MbnChar* staticIp) override {
        if (m_entry.profileId == kGenericProfileId)
            return E_MBN_NO_PROFILE;
        return Guarded([&] {
            ProfileEntry changed{m_entry.profileId,      kind,
                                 Text16(name),           Text16(userName),
                                 Text16(password),       Text16(primaryDns),
                                 Text16(secondaryDns),   Text16(apn),
                                 Text16(authentication), Text16(staticIp)};
            const MbnResult result = Save("IMbnConnectionProfile::Update", changed, nullptr);
            if (result == MBN_OK)
                m_entry = std::move(changed);
            return result;
        });
    }

    MbnResult Delete() override {
        if (m_entry.profileId == kGenericProfileId)
            return E_MBN_NO_PROFILE;
        const MbnResult result = Method{"IMbnConnectionProfile::Delete"}.Tell(TRV_CMD_DELETE_PROFILE, {Id()});
        if (result == MBN_OK)
            Release();
        return result;
    }

private:
    uint32_t Id() const { return static_cast<uint32_t>(m_entry.profileId); }

    static MbnResult Copy(const std::u16string& text, MbnString* output) {
        return Guarded([&] { return GiveString(output, ApiString{text}); });
    }

    ProfileEntry m_entry;
};

class ProfileManager final : public Object<IMbnConnectionProfileManager> {
public:
    MbnResult GetConnectionProfiles(IMbnConnectionProfile** profiles, uint32_t* count) override {
        return Guarded([&] {
            Answer in =
                Method{"IMbnConnectionProfileManager::GetConnectionProfiles"}.Ask(TRV_CMD_GET_PROFILE_LIST);
            const auto entries = in.List(ProfileEntry::Read);
            if (in.Result())
                return E_MBN_FAILURE;
            return GiveList(entries, profiles, count, MakeProfile,
                            [](auto& profile) { return profile.release(); });
        });
    }

    MbnResult GetConnectionProfile(int32_t id, IMbnConnectionProfile** profile) override {
        return Guarded([&] {
            if (id == kGenericProfileId)
                return GiveObject(profile, MakeProfile({id, kSystemKind, u"Generic System Profile"}));

            Answer in =
                Method{"IMbnConnectionProfileManager::GetConnectionProfile"}.Ask(TRV_CMD_GET_PROFILE_LIST);
            const auto entries = in.List(ProfileEntry::Read);
            if (in.Result())
                return in.Result();
            const auto entry = std::ranges::find(entries, id, &ProfileEntry::profileId);
            return entry == entries.end() ? E_MBN_NO_PROFILE : GiveObject(profile, MakeProfile(*entry));
        });
    }

    MbnResult GetCurrentConnectionProfile(IMbnConnectionProfile** profile) override {
        return Guarded([&] {
            Answer in = Method{"IMbnConnectionProfileManager::GetCurrentConnectionProfile"}.Ask(
                TRV_CMD_GET_CURRENT_PROFILE);
            ProfileEntry entry{in.I32(), kSystemKind};
            if (in.Result() == MBN_OK && entry.profileId == kNoProfileId)
                return E_MBN_NO_PROFILE;
            for (auto* text : {&entry.name, &entry.userName, &entry.password, &entry.apn, &entry.primaryDns,
                               &entry.secondaryDns, &entry.staticIp})
                *text = in.Text16();
            return in.Result() ? in.Result() : GiveObject(profile, MakeProfile(std::move(entry)));
        });
    }

    MbnResult CreateConnectionProfile(int32_t kind, const MbnChar* name, const MbnChar* userName,
                                      const MbnChar* password, const MbnChar* apn,
                                      const MbnChar* authentication, int32_t* newId, const MbnChar* primaryDns,
                                      const MbnChar* secondaryDns, const MbnChar* staticIp) override {
        return Guarded([&] {
            return Save(
                "IMbnConnectionProfileManager::CreateConnectionProfile",
                {kNoProfileId, kind, Text16(name), Text16(userName), Text16(password), Text16(primaryDns),
                 Text16(secondaryDns), Text16(apn), Text16(authentication), Text16(staticIp)},
                newId);
        });
    }
};

}  // namespace

ProfileEntry ProfileEntry::Read(PayloadReader& in) {
    ProfileEntry entry{in.I32(),    in.I32(),    in.Text16(),         in.Text16(),         in.Text16(),
                       in.Text16(), in.Text16(), FromAnsi(in.Text()), FromAnsi(in.Text()), in.Text16()};
    in.Align();
    return entry;
}

Bytes ProfileEntry::Serialize() const {
    PayloadWriter out;
    out.I32(profileId).I32(profileKind).Text16(name).Text16(userName).Text16(password);
    out.Text16(primaryDns).Text16(secondaryDns).Text(ToAnsi(apn)).Text(ToAnsi(authentication));
    return out.Text16(staticIp).Take();
}

Owned<IMbnConnectionProfile> MakeProfile(ProfileEntry entry) {
    return Make<Profile>(std::move(entry));
}

}  // namespace trv

namespace trelvane {

IMbnConnectionProfileManager* IMbnConnectionProfileManagerGetNew() {
    return trv::New<trv::ProfileManager>();
}

}  // namespace trelvane
