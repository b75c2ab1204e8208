#pragma once

// Logging through the library NbxDebug:
//
//     LOG_WARNING("Failed to read %s from registry. Error %d", name, error);
//
// Formats are those of platform/format.h. Each line carries the name of the function that wrote it and a
// component number: the LOG_COMPONENT of the folder's target, unless the file has a kLogComponent of its own.
// Until LoadDebugLog() has succeeded nothing is logged, and the arguments are not evaluated.

#include <atomic>

#include "platform/format.h"

namespace trv::log {

enum Level { kTrace = 1, kAllocation = 2, kAt = 4, kInfo = 8, kWarning = 16, kError = 32, kCritical = 64 };

enum Component {
    kSettings = 0,
    kTransport = 1,
    kCore = 2,
    kService = 3,
    kQueue = 4,
    kBandcalm = 9,
    kDarnhelper = 10,
    kClientLibrary = 100,
};

using Entry = int(int level, int component, const char* function, const char* format, ...);
extern std::atomic<Entry*> g_entry;

template <class... Args>
void Write(int level, int component, const char* function, FormatString<Args...> format,
           const Args&... arguments) {
    if (Entry* entry = g_entry.load(std::memory_order_acquire))
        entry(level, component, function, format.text, format_detail::Pass(format_detail::Hold(arguments))...);
}

/// "Class::Method" or "Function", cut out of the compiler's full signature.
struct FunctionName {
    consteval FunctionName(std::string_view signature) {
        size_t end = signature.find('(');
        while (signature.substr(end).starts_with("(anonymous"))
            end = signature.find('(', end + 1);
        std::string_view name = signature.substr(0, end);
        name.remove_prefix(name.find_last_of(" *&") + 1);
        for (const std::string_view scope : {"trv::", "{anonymous}::", "namespace)::"}) {
            if (const size_t at = name.rfind(scope); at != name.npos)
                name.remove_prefix(at + scope.size());
        }
        for (size_t i = 0; i < name.size() && i + 1 < sizeof text; ++i)
            text[i] = name[i];
    }
    char text[80]{};
};

}  // namespace trv::log

namespace trv {

/// Loads the log library from the folder of this program or library, or else from the installation folder.
bool LoadDebugLog();
/// Only when no other thread can be logging. True when a library was unloaded.
bool UnloadDebugLog();

}  // namespace trv

#ifdef TRV_LOG_COMPONENT
[[maybe_unused]] constexpr int kLogComponent = TRV_LOG_COMPONENT;
#endif

/// For a line that has to carry another name than that of the function it stands in.
#define LOG_AS(function, level, ...)                                        \
    do {                                                                    \
        if (::trv::log::g_entry.load(std::memory_order_relaxed))            \
            ::trv::log::Write(level, kLogComponent, function, __VA_ARGS__); \
    } while (false)

#define LOG_AT_LEVEL(level, ...)                                                     \
    do {                                                                             \
        static constexpr ::trv::log::FunctionName kLogFunction{__PRETTY_FUNCTION__}; \
        LOG_AS(kLogFunction.text, level, __VA_ARGS__);                               \
    } while (false)

#define LOG_TRACE(...) LOG_AT_LEVEL(::trv::log::kTrace, __VA_ARGS__)
#define LOG_ALLOCATION(...) LOG_AT_LEVEL(::trv::log::kAllocation, __VA_ARGS__)
#define LOG_TRAFFIC(...) LOG_AT_LEVEL(::trv::log::kAt, __VA_ARGS__)
#define LOG_INFO(...) LOG_AT_LEVEL(::trv::log::kInfo, __VA_ARGS__)
#define LOG_WARNING(...) LOG_AT_LEVEL(::trv::log::kWarning, __VA_ARGS__)
#define LOG_ERROR(...) LOG_AT_LEVEL(::trv::log::kError, __VA_ARGS__)
#define LOG_CRITICAL(...) LOG_AT_LEVEL(::trv::log::kCritical, __VA_ARGS__)
