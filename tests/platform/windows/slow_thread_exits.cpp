#include "tests/platform/slow_thread_exits.h"

#include <atomic>

#include <windows.h>

namespace trv::test {
namespace {

std::atomic<bool> g_slow{false};

void NTAPI LingerInExit(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_THREAD_DETACH && g_slow)
        Sleep(1);
}

}  // namespace

SlowThreadExits::SlowThreadExits() {
    g_slow = true;
}

SlowThreadExits::~SlowThreadExits() {
    g_slow = false;
}

}  // namespace trv::test

// The loader calls the callbacks of the sections .CRT$XLA to .CRT$XLZ in the order of their names at every
// thread's exit; the thread library's own comes later than this one, so its clean-up is what lingers.
extern "C" {
__attribute__((section(".CRT$XLB"), used)) const PIMAGE_TLS_CALLBACK trv_linger_in_exit =
    trv::test::LingerInExit;
}
