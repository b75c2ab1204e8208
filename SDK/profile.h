#pragma once

#include <trelvane/connection.h>

#include "SDK/api_object.h"
#include "protocol/payload.h"

namespace trv {

/// A profile in the order that it has on the socket.
struct ProfileEntry {
    int32_t profileId = 0;
    int32_t profileKind = 0;
    std::u16string name, userName, password, primaryDns, secondaryDns, apn, authentication, staticIp;

    /// Reads an entry of a list, with its padding.
    static ProfileEntry Read(PayloadReader& in);
    Bytes Serialize() const;
};

Owned<IMbnConnectionProfile> MakeProfile(ProfileEntry entry);

}  // namespace trv
