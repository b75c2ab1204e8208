#include "platform/ipc.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/files.h"
#include "platform/posix/stand_in.h"

namespace trv::os {
namespace {

/// Empty on failure.
std::string ObjectPath(std::string name) {
    const std::string folder = StandInPath("run");
    std::replace(name.begin(), name.end(), '\\', '.');
    return CreateFolders(folder) ? JoinPath(folder, name) : "";
}

FileDescriptor OpenObject(const std::string& name) {
    return FileDescriptor{open(ObjectPath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)};
}

class MappedFile final : public SharedMemory {
public:
    MappedFile(FileDescriptor file, size_t size) : m_file(std::move(file)), m_size(size) {}
    ~MappedFile() override {
        if (m_view != MAP_FAILED)
            munmap(m_view, m_size);
    }

    uint8_t* Map() override {
        if (m_view == MAP_FAILED && ftruncate(m_file.Get(), static_cast<off_t>(m_size)) == 0)
            m_view = mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_SHARED, m_file.Get(), 0);
        return m_view == MAP_FAILED ? nullptr : static_cast<uint8_t*>(m_view);
    }

private:
    FileDescriptor m_file;
    size_t m_size;
    void* m_view = MAP_FAILED;
};

class RobustMutex final : public NamedMutex {
public:
    explicit RobustMutex(FileDescriptor file) : m_memory(std::move(file), sizeof(Shared)) {}

    /// The caller keeps other processes out meanwhile.
    bool Attach() {
        m_shared = reinterpret_cast<Shared*>(m_memory.Map());
        if (m_shared && !m_shared->initialised) {
            pthread_mutexattr_t attributes;
            pthread_mutexattr_init(&attributes);
            pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
            pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
            m_shared->initialised = pthread_mutex_init(&m_shared->mutex, &attributes) == 0;
        }
        return m_shared && m_shared->initialised;
    }

    bool Lock(uint32_t timeoutMs) override {
        int result = pthread_mutex_trylock(&m_shared->mutex);
        if (result == EBUSY) {
            timespec until{};
            clock_gettime(CLOCK_REALTIME, &until);
            const int64_t nanoseconds = until.tv_nsec + int64_t{timeoutMs} * 1'000'000;
            until = {until.tv_sec + nanoseconds / 1'000'000'000, nanoseconds % 1'000'000'000};
            result = pthread_mutex_timedlock(&m_shared->mutex, &until);
        }
        return result == 0 || (result == EOWNERDEAD && pthread_mutex_consistent(&m_shared->mutex) == 0);
    }

    void Unlock() override { pthread_mutex_unlock(&m_shared->mutex); }

private:
    struct Shared {
        pthread_mutex_t mutex;
        bool initialised;
    };
    MappedFile m_memory;
    Shared* m_shared = nullptr;
};

struct Fifo final : NamedEvent {
    FileDescriptor file;

    // A full FIFO refuses the byte, but then the event is set already.
    void Set() override { WriteAll(file.Get(), "!"); }
};

struct LockedFile final : InstanceLock {
    FileDescriptor file;
};

}  // namespace

std::unique_ptr<NamedMutex> NamedMutex::Open(const std::string& name) {
    FileDescriptor file = OpenObject(name);
    const int descriptor = file.Get();
    if (!file || flock(descriptor, LOCK_EX) != 0)
        return nullptr;
    auto mutex = std::make_unique<RobustMutex>(std::move(file));
    const bool attached = mutex->Attach();
    flock(descriptor, LOCK_UN);
    return attached ? std::move(mutex) : nullptr;
}

std::unique_ptr<SharedMemory> SharedMemory::Open(const std::string& name, size_t size) {
    FileDescriptor file = OpenObject(name);
    return file ? std::make_unique<MappedFile>(std::move(file), size) : nullptr;
}

std::unique_ptr<NamedEvent> NamedEvent::Open(const std::string& name) {
    const std::string path = ObjectPath(name);
    mkfifo(path.c_str(), 0666);
    auto event = std::make_unique<Fifo>();
    event->file.Reset(open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    return event->file ? std::move(event) : nullptr;
}

std::unique_ptr<InstanceLock> InstanceLock::Acquire(const std::string& name, bool& alreadyHeld) {
    auto lock = std::make_unique<LockedFile>();
    lock->file = OpenObject(name);
    alreadyHeld = lock->file && flock(lock->file.Get(), LOCK_EX | LOCK_NB) != 0;
    return lock->file && !alreadyHeld ? std::move(lock) : nullptr;
}

}  // namespace trv::os
