#pragma once

#include <trelvane/events.h>

#include <memory>

#include "platform/shared_library.h"

namespace trv {

struct ReleaseObject {
    void operator()(trelvane::IMbnBase* object) const { object->Release(); }
};
template <class Object>
using Owned = std::unique_ptr<Object, ReleaseObject>;

/// The client library, bound at run time so that the host still loads Bandcalm on a PC without it.
class ClientApi {
public:
    /// From Bandcalm's own folder, or else from the installation folder.
    static ClientApi Load();

    /// Null without the library, the export or a valid object.
    trelvane::IMbnEventManager* EventManager() const;
    Owned<trelvane::IMbnRegistration> NewRegistration() const;
    Owned<trelvane::IMbnConnection> NewConnection() const;

private:
    template <class Object>
    Owned<Object> Get(const char* factoryName) const;

    os::SharedLibrary m_library;
};

}  // namespace trv
