#include "platform/crash_guard.h"

#include <csetjmp>
#include <exception>

#include "platform/windows/win32.h"

#include <dbghelp.h>

namespace trv::os {
namespace {

// MinGW has no __try, so a vectored handler jumps back to the thread's innermost guard.
struct Guard {
    std::jmp_buf resume;
    void (*onCrash)(const Crash&);
};
const DWORD g_innermostGuard = TlsAlloc();

bool IsFault(DWORD code) {
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_PRIV_INSTRUCTION:
        return true;
    default:
        return false;
    }
}

LONG CALLBACK OnException(EXCEPTION_POINTERS* pointers) {
    if (!IsFault(pointers->ExceptionRecord->ExceptionCode))
        return EXCEPTION_CONTINUE_SEARCH;
    auto* guard = static_cast<Guard*>(TlsGetValue(g_innermostGuard));
    if (!guard)
        return EXCEPTION_CONTINUE_SEARCH;
    // A second fault while dumping must not come back here.
    TlsSetValue(g_innermostGuard, nullptr);
    guard->onCrash({"hardware fault", pointers, pointers->ExceptionRecord->ExceptionCode});
    std::longjmp(guard->resume, 1);
}

bool RunCatching(const std::function<void()>& work, Guard& guard) {
    try {
        work();
        return true;
    } catch (...) {
        guard.onCrash({"C++ exception"});
        return false;
    }
}

BOOL CALLBACK MiniDumpCallback(void*, MINIDUMP_CALLBACK_INPUT* input, MINIDUMP_CALLBACK_OUTPUT* output) {
    if (!input || !output)
        return FALSE;
    switch (input->CallbackType) {
    case ModuleCallback:
        if (!(output->ModuleWriteFlags & ModuleReferencedByMemory))
            output->ModuleWriteFlags &= ~ModuleWriteModule;
        return TRUE;
    case ThreadCallback:
    case ThreadExCallback:
    case IncludeThreadCallback:
    case IncludeModuleCallback:
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

bool RunGuarded(const std::function<void()>& work, void (*onCrash)(const Crash&)) {
    [[maybe_unused]] static void* const handler = AddVectoredExceptionHandler(FALSE, OnException);

    Guard guard{{}, onCrash};
    void* const outer = TlsGetValue(g_innermostGuard);
    TlsSetValue(g_innermostGuard, &guard);
    volatile bool completed = false;
    if (setjmp(guard.resume) == 0)
        completed = RunCatching(work, guard);
    TlsSetValue(g_innermostGuard, outer);
    return completed;
}

DumpResult WriteCrashDump(const std::string& path, const Crash& crash) {
    const Handle file = FileHandle(CreateFileW(ToWide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return DumpResult::CannotCreateFile;

    MINIDUMP_EXCEPTION_INFORMATION exception{GetCurrentThreadId(),
                                             static_cast<EXCEPTION_POINTERS*>(crash.exceptionPointers), FALSE};
    MINIDUMP_CALLBACK_INFORMATION callback{MiniDumpCallback, nullptr};
    const auto type = static_cast<MINIDUMP_TYPE>(MiniDumpWithThreadInfo |
                                                 MiniDumpWithIndirectlyReferencedMemory | MiniDumpScanMemory);
    const bool written = MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file.Get(), type,
                                           crash.exceptionPointers ? &exception : nullptr, nullptr, &callback);
    return written ? DumpResult::Written : DumpResult::CannotWrite;
}

}  // namespace trv::os
