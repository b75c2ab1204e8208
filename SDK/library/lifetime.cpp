#include "SDK/library/lifetime.h"

#include "SDK/results.h"
#include "SDK/trelvane_connection.h"
#include "debuglog/log.h"
#include "platform/files.h"
#include "platform/product_settings.h"
#include "platform/registry.h"
#include "platform/shared_library.h"

namespace trv {
namespace {

constexpr const char* kFunction = "DllMain";

void LogWhereTheLogCameFrom() {
    const std::string beside = os::JoinPath(os::ModuleFolder(), os::ProductLibraryFileName("NbxDebug"));
    if (std::u16string path;
        !os::PathExists(beside) && os::ReadRegistry(os::kProductKey, setting::TrelvanePath.name, path))
        LOG_AS(kFunction, log::kInfo, "Debug logging setup (path \"%ls\")", path);
    else
        LOG_AS(kFunction, log::kInfo, "Debug logging setup (local dll)");
}

}  // namespace

void AttachLibrary(bool loadedWithProgram) noexcept {
    Guarded([] {
        if (LoadDebugLog())
            LogWhereTheLogCameFrom();
        return MBN_OK;
    });
    LOG_AS(kFunction, log::kInfo, "DLL_PROCESS_ATTACH (%s)", loadedWithProgram ? "statically" : "dynamically");
}

void DetachLibrary(bool processIsEnding, bool threadsAreGone) noexcept {
    LOG_AS(kFunction, log::kInfo, "DLL_PROCESS_DETACH (%s)",
           processIsEnding ? "process terminated" : "DLL unloaded or load failed");
    if (TrelvaneConnection::Close(threadsAreGone) && !processIsEnding)
        UnloadDebugLog();
    else
        log::g_entry = nullptr;
}

}  // namespace trv
