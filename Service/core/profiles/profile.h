#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace trv {

/// How to make a packet connection on one network.
struct ConnectionProfile {
    int32_t nProfileId = 0;
    int32_t nMcc = 0;
    int32_t nMncLength = 0;
    std::vector<int32_t> pMncList;
    int32_t nClientValue = 0;
    std::string szProfileName;
    std::string szOperator;
    std::string szApn;
    std::string szUserName;
    std::string szPassword;
    std::string szDns1;
    int32_t nAutoLoad = 0;
    std::string szSecondaryApn;
    std::string szDns2;
    std::string szAuthProt;
    std::string szStaticIp;
    std::string szExtendedName;

    bool operator==(const ConnectionProfile&) const = default;
};

/// The SUPL server, and the data account that the GPS reaches it with.
struct SuplProfile {
    int32_t nProfileId = 0;
    int32_t nMcc = 0;
    int32_t nMncLength = 0;
    std::vector<int32_t> pMncList;
    std::string szProfileName;
    std::string szSlpAddress;
    std::string szApn;
    std::string szUserName;
    std::string szPassword;
    std::string szAuthProt;
    int32_t nIpType = 0;

    bool operator==(const SuplProfile&) const = default;
};

}  // namespace trv
