#pragma once

// The registry key of an adapter's TCP/IP settings.

#include <string>

namespace trv::os {

constexpr char kStaticDnsValue[] = "NameServer";

std::string InterfaceKey(const std::string& adapterName);
/// Empty when it cannot be read.
std::string ReadInterfaceSetting(const std::string& adapterName, std::string_view value);
bool WriteInterfaceSetting(const std::string& adapterName, std::string_view value, std::string_view text);

}  // namespace trv::os
