#include <windows.h>

#include "Applications/bandcalm/library.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH)
        trv::AttachLibrary();
    return TRUE;
}
