/*
 * Gives tests a client's view of a connection profile and the requests that store, choose and read
 * one. A profile serialises itself for the update request, and the fixture sends it through the
 * inherited client and decodes the answers. The readers and writers depend on the exact order of
 * the fields.
 */
#pragma once

#include "platform/registry.h"
#include "platform/text.h"
#include "sim/packet_data.h"
#include "tests/rig/service_test.h"

namespace trv::test {

/// A profile as a client has it.
struct Profile {
    std::u16string name = u"Mine";
    std::string apn = "internet";
    std::u16string userName, password, dns1, dns2, staticIp;
    std::string protocols;
    // At -1 an update adds a profile and answers with its new id; from 1 up it changes the profile
    // that has that id.
    int32_t id = -1;

    bool operator==(const Profile&) const = default;

    Bytes UpdateRequest() const {
        PayloadWriter out;
        out.I32(id).I32(0).Text16(name).Text16(userName).Text16(password).Text16(dns1).Text16(dns2);
        return out.Text(apn).Text(protocols).Text16(staticIp).Take();
    }
};

class ProfileTest : public ServiceTest {
protected:
    Received Update(const Profile& profile) {
        return client.Request(TRV_CMD_UPDATE_PROFILE, profile.UpdateRequest());
    }
    /// Adds the profile and makes it the current one. Returns its id.
    int32_t Choose(const Profile& profile) {
        const int32_t id = Update(profile).Word();
        EXPECT_EQ(client.Request(TRV_CMD_SET_CURRENT_PROFILE, Words(id)).ErrorCode, TRV_NO_ERRORS);
        return id;
    }

    /// Without a current profile its name is the error code.
    Profile Current() {
        const Received answer = client.Request(TRV_CMD_GET_CURRENT_PROFILE);
        if (answer.ErrorCode != TRV_NO_ERRORS)
            return {.name = Widen(std::to_string(answer.ErrorCode))};
        PayloadReader in{answer.payload};
        // This answer carries no protocols, so that field stays empty here and must be cleared in
        // a profile it is compared with.
        Profile profile{.id = in.I32()};
        profile.name = in.Text16();
        profile.userName = in.Text16();
        profile.password = in.Text16();
        profile.apn = Narrow(in.Text16());
        profile.dns1 = in.Text16();
        profile.dns2 = in.Text16();
        profile.staticIp = in.Text16();
        EXPECT_TRUE(in.Done());
        return profile;
    }

    static uint32_t Setting(std::string_view name) {
        uint32_t value = 0;
        EXPECT_TRUE(os::ReadRegistry(os::kProductKey, name, value)) << name;
        return value;
    }
};

}  // namespace trv::test
