#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace trv {

constexpr size_t kMaxProfileName = 49;
constexpr size_t kMaxSlpAddress = 49;
/// APNs, user names, passwords and addresses.
constexpr size_t kMaxProfileText = 39;
constexpr size_t kMaxAuthProt = 6;

/// `szAuthProt` has a flag each for MS-CHAPv2, MS-CHAP, CHAP, PAP and no authentication. Empty stands for this.
constexpr char kDefaultAuthProt[] = "00111";
constexpr bool IsAuthProt(std::string_view flags) {
    return flags.size() == 5 && flags.find_first_not_of("01") == flags.npos;
}

/// Predefined profiles have the id 0, and the user's own count from 1.
constexpr int32_t kFirstImportedProfileId = 30001;
/// Where older versions kept the SUPL account.
constexpr int32_t kSpecialProfileId = 0xFFFFFFF;
constexpr int32_t kCustomSuplProfileId = 1;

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
using ProfileList = std::vector<ConnectionProfile>;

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

    bool HasSettings() const {
        return !szSlpAddress.empty() || !szApn.empty() || !szUserName.empty() || !szPassword.empty();
    }
    bool operator==(const SuplProfile&) const = default;
};

}  // namespace trv
