#include "debuglog/library/debug_log.h"

namespace {

// Set up when the library is loaded and closed when it is unloaded.
trv::DebugLog g_log;

}  // namespace

extern "C" [[gnu::visibility("default")]] int DbgPrintf(int level, int component, const char* function,
                                                        const char* format, ...) {
    if (!g_log.Wants(level) || !format)
        return 0;
    va_list arguments;
    va_start(arguments, format);
    try {
        g_log.Write(level, component, function ? function : "", trv::FormatV(format, arguments));
    } catch (const std::exception&) {
        // Out of memory: the line is lost, but nothing is thrown at a C caller.
    }
    va_end(arguments);
    return 0;
}
