#pragma once

// Whether the PC is on the internet, for the module's predictive GPS, and the download of a file into memory
// for the GPS assistance data.

#include <memory>
#include <optional>
#include <string>

#include "Service/core/catalog.h"
#include "platform/event.h"
#include "platform/http/http.h"

namespace trv {

class CModuleState;

namespace internet {

/// The largest file that a download takes.
constexpr size_t kMaxFileBytes = size_t{16} << 20;

/// Starts the monitor thread, after ending one that still runs.
bool StartConnectionDetection(CModuleState& moduleState);
/// Ends the monitor thread; the PC then counts as offline.
bool StopConnectionDetection(CModuleState& moduleState);

/// `ManualProxy`, else `Proxy`, without a closing "/". Nothing when neither is set.
std::optional<std::string> GetProxyFromSettings();

/// An HTTP or HTTPS GET of the whole file, with the proxy of the settings. A short or oversized body, or a
/// status other than 200, fails. `cancel` ends it early.
bool GetFile(const std::string& url, std::string& data, os::Event* cancel = nullptr);

/// True when the download gave the whole body with status 200; otherwise logs why not, under `caller`.
bool IsGoodDownload(const char* caller, const os::HttpResult& result);

/// Runs the monitor while the module is there.
std::shared_ptr<Monitor> MakeConnectionMonitor(CModuleState& moduleState);

}  // namespace internet
}  // namespace trv
