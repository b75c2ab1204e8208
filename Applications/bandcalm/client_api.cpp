#include "Applications/bandcalm/client_api.h"

#include "debuglog/log.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace trv {
namespace {

/// Empty when it cannot be read.
std::string getTrelvanePath() {
    constexpr int kLogComponent = 16;
    constexpr char16_t kName[] = u"TrelvanePath";
    constexpr size_t kMaxBytes = 512;

    std::u16string path;
    const os::RegistryStatus status = os::ReadRegistry(os::kProductKey, Narrow(kName), path, kMaxBytes);
    if (!status.keyOpened) {
        LOG_ERROR("Failed to open registry (path %ls, var %ls). Error %d", Widen(os::kProductKey.path), kName,
                  status.error);
    } else if (!status) {
        LOG_WARNING("Failed to read %S from registry. Error %d", kName, status.error);
    }
    return ToUtf8(path);
}

os::SharedLibrary LoadFrom(const std::string& folder) {
    if (folder.empty())
        return {};
    const std::string path = os::JoinPath(folder, os::ProductLibraryFileName("TrelvaneApi-c"));
    os::SharedLibrary library{path};
    if (library)
        LOG_AS("DllMain", log::kInfo, "Opened the client API from %s", path);
    return library;
}

}  // namespace

ClientApi ClientApi::Load() {
    ClientApi api;
    api.m_library = LoadFrom(os::ModuleFolder());
    if (!api.m_library)
        api.m_library = LoadFrom(getTrelvanePath());
    if (!api.m_library)
        LOG_AS("DllMain", log::kError, "Could not open the client API");
    return api;
}

template <class Object>
Owned<Object> ClientApi::Get(const char* factoryName) const {
    auto* factory = m_library.Find<Object*()>(factoryName);
    Owned<Object> object{factory ? factory() : nullptr};
    return object && object->IsValid() ? std::move(object) : nullptr;
}

trelvane::IMbnEventManager* ClientApi::EventManager() const {
    return Get<trelvane::IMbnEventManager>("IMbnEventManagerGetInstance").release();
}

Owned<trelvane::IMbnRegistration> ClientApi::NewRegistration() const {
    return Get<trelvane::IMbnRegistration>("IMbnRegistrationGetNew");
}

Owned<trelvane::IMbnConnection> ClientApi::NewConnection() const {
    return Get<trelvane::IMbnConnection>("IMbnConnectionGetNew");
}

}  // namespace trv
