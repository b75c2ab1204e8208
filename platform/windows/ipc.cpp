/*
 * Opens named mutexes, memory, events and instance locks that processes share. Each object owns
 * its kernel handle and closes it when destroyed, and a failed opening gives a null pointer.
 * Mutexes and memory get an explicit access list and fall back to opening with fewer rights, so
 * that both the service and a user's program can reach the same object.
 */
#include "platform/ipc.h"

#include "platform/windows/win32.h"

namespace trv::os {
namespace {

// The system and administrators may do anything; interactive users may synchronise and modify the state of
// a mutex, and read and write memory.
constexpr wchar_t kMutexSecurity[] = L"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x100001;;;IU)";
constexpr wchar_t kMemorySecurity[] = L"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;GRGW;;;IU)";

struct Mutex final : NamedMutex {
    Handle handle;

    bool Lock(uint32_t timeoutMs) override {
        const DWORD result = WaitForSingleObject(handle.Get(), timeoutMs);
        // Abandoned means that the last owner's thread ended without unlocking. The caller owns
        // the mutex then too, and has to unlock it.
        return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
    }
    void Unlock() override { ReleaseMutex(handle.Get()); }
};

struct Mapping final : SharedMemory {
    Handle handle;
    size_t size = 0;
    Unique<void*, UnmapViewOfFile> view;

    uint8_t* Map() override {
        // Mapped at the first call, and the same address is returned from then on. After a failure
        // the view stays empty, so the next call tries again.
        if (!view)
            view.Reset(MapViewOfFile(handle.Get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, size));
        return static_cast<uint8_t*>(view.Get());
    }
};

struct AutoResetEvent final : NamedEvent {
    Handle handle;

    void Set() override { SetEvent(handle.Get()); }
};

struct OwnedMutex final : InstanceLock {
    Handle handle;
};

}  // namespace

std::unique_ptr<NamedMutex> NamedMutex::Open(const std::string& name) {
    auto mutex = std::make_unique<Mutex>();
    mutex->handle.Reset(CreateMutexA(Security{kMutexSecurity}.Get(), FALSE, name.c_str()));
    // Creating asks for full access, which a user does not have to the service's objects.
    if (!mutex->handle)
        mutex->handle.Reset(OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, ToWide(name).c_str()));
    return mutex->handle ? std::move(mutex) : nullptr;
}

std::unique_ptr<SharedMemory> SharedMemory::Open(const std::string& name, size_t size) {
    auto memory = std::make_unique<Mapping>();
    memory->size = size;
    // With no file behind it the memory lives in the paging file and starts as zeros. If the name
    // exists already, that object is opened with the size it has.
    memory->handle.Reset(CreateFileMappingA(INVALID_HANDLE_VALUE, Security{kMemorySecurity}.Get(),
                                            PAGE_READWRITE, 0, static_cast<DWORD>(size), name.c_str()));
    if (!memory->handle)
        memory->handle.Reset(OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, name.c_str()));
    return memory->handle ? std::move(memory) : nullptr;
}

std::unique_ptr<NamedEvent> NamedEvent::Open(const std::string& name) {
    auto event = std::make_unique<AutoResetEvent>();
    // Auto-reset and not set at first: each Set lets one waiter through.
    event->handle.Reset(CreateEventA(nullptr, FALSE, FALSE, name.c_str()));
    return event->handle ? std::move(event) : nullptr;
}

std::unique_ptr<InstanceLock> InstanceLock::Acquire(const std::string& name, bool& alreadyHeld) {
    auto lock = std::make_unique<OwnedMutex>();
    lock->handle.Reset(CreateMutexA(nullptr, TRUE, name.c_str()));
    // The error has to be read before another system call changes it. A handle comes back even
    // when the name exists, so the lock is judged by that error; dropping the object then closes
    // this handle and leaves the holder's alone.
    alreadyHeld = GetLastError() == ERROR_ALREADY_EXISTS;
    return lock->handle && !alreadyHeld ? std::move(lock) : nullptr;
}

}  // namespace trv::os
