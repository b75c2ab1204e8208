#pragma once

// The helper service as the service control manager sees it.

#include <cstdint>
#include <optional>
#include <string>

namespace trv::sysprobe {

bool IsServiceRegistered();
/// The registered program file, without quotes.
std::optional<std::string> GetRegImagePath();

/// SERVICE_STOPPED, SERVICE_RUNNING and so on; 0 after a failure.
uint32_t zvkGetServiceStatus();
/// Starts a stopped service and waits while it makes progress. Returns the system's error code.
uint32_t zvkStartService();

/// Starts a program hidden and with full rights, and does not wait for it.
bool Execute(const std::string& file, const wchar_t* parameters);

}  // namespace trv::sysprobe
