// The C++ runtime imports GetTickCount64, which Windows XP lacks. Defining the import's pointer here keeps it
// out of the import table of every 32-bit binary.

#include <windows.h>

#include <atomic>

namespace {

ULONGLONG WINAPI TickCount64() {
    static std::atomic<ULONGLONG> latest{0};
    ULONGLONG seen = latest;
    ULONGLONG now;
    do {
        now = seen + static_cast<DWORD>(GetTickCount() - static_cast<DWORD>(seen));
    } while (!latest.compare_exchange_weak(seen, now));
    return now;
}

}  // namespace

ULONGLONG(WINAPI* g_getTickCount64)() __asm__("__imp__GetTickCount64@0") = TickCount64;
