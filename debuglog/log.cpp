#include "debuglog/log.h"

#include "platform/files.h"
#include "platform/product_settings.h"
#include "platform/registry.h"
#include "platform/shared_library.h"
#include "platform/text.h"

namespace trv {
namespace {

// Never destroyed: a library's threads may still log while the process ends.
union KeptLibrary {
    constexpr KeptLibrary() : library() {}
    ~KeptLibrary() {}
    os::SharedLibrary library;
};
constinit KeptLibrary g_kept;

}  // namespace

std::atomic<log::Entry*> log::g_entry{nullptr};

bool LoadDebugLog() {
    const std::string name = os::ProductLibraryFileName("NbxDebug");
    os::SharedLibrary& library = g_kept.library;
    if (!library)
        library = os::SharedLibrary{os::JoinPath(os::ModuleFolder(), name)};
    // The folder is read into 200 bytes with its NUL; one that does not fit is not used.
    constexpr size_t kMaxFolderUnits = 99;
    if (std::u16string folder; !library &&
                               os::ReadRegistry(os::kProductKey, setting::TrelvanePath.name, folder) &&
                               !folder.empty() && folder.size() <= kMaxFolderUnits)
        library = os::SharedLibrary{os::JoinPath(ToUtf8(folder), name)};

    log::g_entry = library.Find<log::Entry>("DbgPrintf");
    return log::g_entry != nullptr;
}

bool UnloadDebugLog() {
    log::g_entry = nullptr;
    return static_cast<bool>(std::exchange(g_kept.library, {}));
}

}  // namespace trv
