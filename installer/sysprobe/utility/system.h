#pragma once

// What only sysprobe asks of the operating system.

#include <array>
#include <optional>
#include <string>

#include "platform/bytes.h"

namespace trv::sysprobe {

/// The command line in one piece. Windows keeps it that way and ignores the arguments.
std::string RawCommandLine(int argc, char** argv);
/// The full path of the running program; empty when it is unknown.
std::string ProgramPath();
/// The first word of the command line; empty when there is none.
std::string ProgramNameAsStarted();

/// Empty when it is unknown. "AppData" on the stand-in PC.
std::string UserAppDataFolder();

/// Joins the calling thread to the multithreaded apartment for good.
void InitializeCom();

/// A warning in the Application event log; on the stand-in PC, a line of eventlog.txt.
void WriteEventLogEntry(std::string_view source, std::string_view warning);

/// From the version resource, most significant number first. The stand-in PC's files have none.
std::optional<std::array<uint16_t, 4>> FixedFileVersion(const std::string& path);

struct StoredValue {
    bool isDword = false;
    Bytes data;
};
// These two read below HKEY_LOCAL_MACHINE and return the registry's error code.
int QueryRegistryValue(const std::string& key, const std::string& name, size_t maxBytes, StoredValue& value);
int QueryFirstSubkey(const std::string& key, std::string& name, bool& keyOpened);

}  // namespace trv::sysprobe
