#pragma once

#include <trelvane/base.h>

#include <atomic>
#include <memory>

namespace trv {

using namespace trelvane;

/// The life of an API object. The client's share in it ends with Release(); a callback that is running holds
/// another, so the object is never freed under it.
class ApiObject : public std::enable_shared_from_this<ApiObject> {
public:
    bool IsUsable() const { return m_marker == kAlive; }

    /// Gives the client its share.
    void HandOut() { m_clientShare = shared_from_this(); }

protected:
    /// Opens the connection to the service, unless it is open.
    ApiObject();
    void DropClientShare();

private:
    static constexpr uint32_t kAlive = 0x23456789;
    static constexpr uint32_t kDead = 0x98765432;

    std::atomic<uint32_t> m_marker;
    std::atomic<bool> m_released{false};
    std::shared_ptr<ApiObject> m_clientShare;
};

/// The base of the class that implements an interface. One class serves an interface and its extensions.
template <class Interface>
class Object : public Interface, public ApiObject {
public:
    void Destroy() final { DropClientShare(); }
    bool IsValid() final { return IsUsable(); }
    void Release() final { DropClientShare(); }
};

/// An object for the client that is released unless it is given away.
struct ReleaseObject {
    void operator()(IMbnBase* object) const { object->Release(); }
};
template <class Interface>
using Owned = std::unique_ptr<Interface, ReleaseObject>;

template <class Class, class... Args>
Owned<Class> Make(Args&&... arguments) {
    const auto object = std::make_shared<Class>(std::forward<Args>(arguments)...);
    object->HandOut();
    return Owned<Class>{object.get()};
}

/// For the factories: null when memory has run out.
template <class Class>
Class* New() noexcept try {
    return Make<Class>().release();
} catch (const std::exception&) {
    return nullptr;
}

/// The process's one object of the class for that interface. It is never handed out, so Release() does nothing.
template <class Class, class Interface>
Interface* Singleton() noexcept try {
    static const auto* const object = new std::shared_ptr<Class>{std::make_shared<Class>()};
    return object->get();
} catch (const std::exception&) {
    return nullptr;
}

template <class Interface, class Class>
MbnResult GiveObject(Interface** output, Owned<Class> object) {
    if (output)
        *output = object.release();
    return MBN_OK;
}

}  // namespace trv
