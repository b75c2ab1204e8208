#include "platform/thread.h"

#include <memory>
#include <new>

#include "platform/windows/win32.h"

#include <process.h>

namespace trv::os {
namespace {

// As with std::thread, an exception that leaves the work ends the process.
void Run(const std::function<void()>& work) noexcept {
    work();
}

unsigned __stdcall RunWork(void* argument) {
    const std::unique_ptr<std::function<void()>> work{static_cast<std::function<void()>*>(argument)};
    Run(*work);
    return 0;
}

}  // namespace

bool StartDetachedThread(std::function<void()> work) try {
    auto owned = std::make_unique<std::function<void()>>(std::move(work));
    // _beginthreadex rather than CreateThread, so that the C runtime sets the thread up and tears it down.
    const uintptr_t thread = _beginthreadex(nullptr, 0, RunWork, owned.get(), 0, nullptr);
    if (thread == 0)
        return false;
    // The thread owns the work now.
    static_cast<void>(owned.release());
    CloseHandle(reinterpret_cast<HANDLE>(thread));
    return true;
} catch (const std::bad_alloc&) {
    return false;
}

}  // namespace trv::os
