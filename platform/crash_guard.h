#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace trv::os {

/// What went wrong, for WriteCrashDump().
struct Crash {
    const char* what = "";
    void* exceptionPointers = nullptr;
    uint32_t code = 0;  ///< The system's code for a hardware fault.
};

/// Runs `work`. When it crashes, calls `onCrash` and returns false. Windows catches hardware faults and C++
/// exceptions; Linux catches only the exceptions, so that the sanitizers still see real faults.
bool RunGuarded(const std::function<void()>& work, void (*onCrash)(const Crash&));

enum class DumpResult { Written, CannotCreateFile, CannotWrite };

/// A minidump on Windows, a few lines of text on Linux.
DumpResult WriteCrashDump(const std::string& path, const Crash& crash);

}  // namespace trv::os
