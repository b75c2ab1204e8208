#pragma once

#include <utility>

namespace trv::os {

/// Owns one OS handle and gives it to `Close` at the end. `Invalid` is the value of "no handle".
template <class Handle, auto Close, auto Invalid = Handle{}>
class Unique {
public:
    Unique() = default;
    explicit Unique(Handle handle) : m_handle(handle) {}
    Unique(Unique&& other) noexcept : m_handle(other.Release()) {}
    Unique& operator=(Unique&& other) noexcept {
        Reset(other.Release());
        return *this;
    }
    ~Unique() { Reset(); }

    explicit operator bool() const { return m_handle != Invalid; }
    Handle Get() const { return m_handle; }
    Handle Release() { return std::exchange(m_handle, Invalid); }

    /// For calls that deliver a handle through a pointer.
    Handle* Put() {
        Reset();
        return &m_handle;
    }

    void Reset(Handle handle = Invalid) {
        if (const Handle old = std::exchange(m_handle, handle); old != Invalid)
            Close(old);
    }

private:
    Handle m_handle = Invalid;
};

}  // namespace trv::os
