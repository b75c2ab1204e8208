#pragma once

// Named objects that processes share. The stand-in PC keeps them in its folder run/.

#include <cstdint>
#include <memory>
#include <string>

namespace trv::os {

/// A mutex that the system, administrators and interactive users can all take.
class NamedMutex {
public:
    /// Creates or opens it. Null on failure.
    static std::unique_ptr<NamedMutex> Open(const std::string& name);
    virtual ~NamedMutex() = default;

    /// A mutex whose owner died counts as taken.
    virtual bool Lock(uint32_t timeoutMs) = 0;
    virtual void Unlock() = 0;
};

/// Memory that the system, administrators and interactive users can all write. It starts as zeros.
class SharedMemory {
public:
    /// Creates or opens it. Null on failure.
    static std::unique_ptr<SharedMemory> Open(const std::string& name, size_t size);
    virtual ~SharedMemory() = default;

    /// Null on failure; otherwise valid as long as the object.
    virtual uint8_t* Map() = 0;
};

/// An auto-reset event that someone outside this product waits on. On the stand-in PC it is a FIFO, which gets
/// a byte each time the event is set.
class NamedEvent {
public:
    /// Creates or opens it. Null on failure.
    static std::unique_ptr<NamedEvent> Open(const std::string& name);
    virtual ~NamedEvent() = default;

    virtual void Set() = 0;
};

/// Held by the one running instance of a program.
class InstanceLock {
public:
    /// Null on failure, with `alreadyHeld` telling whether another process is the reason.
    static std::unique_ptr<InstanceLock> Acquire(const std::string& name, bool& alreadyHeld);
    virtual ~InstanceLock() = default;
};

}  // namespace trv::os
