#pragma once

// The texts that the library takes apart itself.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trv {

struct ScannedNetwork {
    std::string status, longName, shortName, numericId, technology;
};

/// The module's operator list: (2,"Long","Short","24001",2),(...). Entries without a name are left out, and
/// with them the lists of modes and formats at the end.
std::vector<ScannedNetwork> ParseScanResult(std::string_view text);

/// Whether a PDU in upper-case hexadecimal, service centre first, delivers a message of class 0.
bool IsClass0Message(std::string_view pdu);

/// The HTTP entry of a Windows proxy list such as "ftp=a:21;http=b:80", as a URL; empty when there is none.
std::string ChooseHttpProxy(std::string_view list);
/// A proxy or a list of them with any "user:password@" made unreadable.
std::string MaskCredentials(std::string_view list);

}  // namespace trv
