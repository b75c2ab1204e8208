#pragma once

// What only the launcher needs of the PC. Paths are UTF-8 and written as on Windows, since packages name them
// so.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/unique.h"

namespace trv::launcher::pc {

/// The path as platform/files.h takes it. The stand-in PC's folder is its drive C:, and there too names match
/// in any case.
std::string NativePath(const std::string& path);

std::string WindowsFolder();
std::string SystemFolder();

/// Nothing when the query fails.
std::optional<bool> Is64BitWindows();
/// The first hardware ID of every present device; nothing when they could not all be listed.
std::optional<std::vector<std::string>> FirstHardwareIds();

/// Replaces an existing destination, read-only or not, and leaves it with normal attributes.
bool CopyOver(const std::string& source, const std::string& destination);
bool CopyFolder(const std::string& source, const std::string& destination);

/// A started program. It outlives the object.
class Program {
public:
    static constexpr uint32_t kStillActive = 259;

    /// Opens the file as a double click would. Nothing when that gives no process.
    static std::optional<Program> Start(const std::string& path, const std::string& parameters);
    /// The exit code, or kStillActive after the time-out. Call it once.
    uint32_t Wait(uint32_t timeoutMs) const;

private:
    explicit Program(intptr_t process) : m_process(process) {}
    static void Close(intptr_t process);

    os::Unique<intptr_t, Close> m_process;
};

}  // namespace trv::launcher::pc
