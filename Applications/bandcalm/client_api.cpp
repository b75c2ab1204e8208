#include "Applications/bandcalm/client_api.h"

#include "debuglog/log.h"
#include "debuglog/logged_setting.h"
#include "platform/files.h"
#include "platform/text.h"

namespace trv {
namespace {

/// Empty when it cannot be read.
std::string getTrelvanePath() {
    constexpr int kRegistryComponent = 16;
    return ToUtf8(
        ReadLoggedSetting("getTrelvanePath", kRegistryComponent, setting::TrelvanePath).value_or(u""));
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
