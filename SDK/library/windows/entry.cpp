#include <windows.h>

#include "SDK/library/lifetime.h"

// `reserved` is set when the library comes with the program, or goes with the process.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void* reserved) {
    if (reason == DLL_PROCESS_ATTACH)
        trv::AttachLibrary(reserved != nullptr);
    else if (reason == DLL_PROCESS_DETACH)
        trv::DetachLibrary(reserved != nullptr, reserved != nullptr);
    return TRUE;
}
