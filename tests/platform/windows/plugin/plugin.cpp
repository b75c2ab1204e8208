// A library that records in this process's environment which copies of it ran, as
// "TRV_PLUGIN_RUNS=trusted;user;", so that a test sees whether the user's copy ever ran. The needy copy needs
// another library, TestPluginDependency.dll.

#include <windows.h>

#include <string>

#ifdef TRV_PLUGIN_NEEDS_DEPENDENCY
extern "C" __declspec(dllimport) int trv_dependency_answer();
extern "C" __declspec(dllexport) int trv_plugin_answer() {
    return trv_dependency_answer();
}
#endif

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) {
        wchar_t runs[4096] = L"";
        const DWORD length = GetEnvironmentVariableW(L"TRV_PLUGIN_RUNS", runs, 4096);
        std::wstring all{runs, length < 4096 ? length : 0};
        if (all.find(TRV_PLUGIN_OWNER L";") == std::wstring::npos)
            SetEnvironmentVariableW(L"TRV_PLUGIN_RUNS", (all + TRV_PLUGIN_OWNER L";").c_str());
    }
    return TRUE;
}
