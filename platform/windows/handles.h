#pragma once

// Owners of the handles that the service manager, SetupAPI, device notifications and WinHTTP give out, one
// line each. A file that uses WinINet cannot include this: its header clashes with WinHTTP's.

#include "platform/windows/win32.h"

#include <setupapi.h>
#include <winhttp.h>
#include <winsvc.h>

namespace trv::os {

using ServiceHandle = Unique<SC_HANDLE, CloseServiceHandle>;
/// SetupAPI reports failure as INVALID_HANDLE_VALUE: check before handing the list over.
using DeviceInfoList = Unique<HDEVINFO, SetupDiDestroyDeviceInfoList>;
using DeviceNotification = Unique<HDEVNOTIFY, UnregisterDeviceNotification>;
using HttpHandle = Unique<HINTERNET, WinHttpCloseHandle>;

}  // namespace trv::os
