#pragma once

#include <string>

namespace trv {

/// The proxies that the current user's settings give for the web, in UTF-8; empty when there are none.
/// It may block while it asks the network.
std::string FindProxyList();

}  // namespace trv
