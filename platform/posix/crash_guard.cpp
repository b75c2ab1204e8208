/*
 * Runs work so that a C++ exception leaving it becomes a callback and a false result, and appends
 * a short text record of such a crash to a file.
 */
#include "platform/crash_guard.h"

#include <exception>

#include "platform/files.h"
#include "platform/format.h"
#include "platform/process.h"

namespace trv::os {

bool RunGuarded(const std::function<void()>& work, void (*onCrash)(const Crash&)) {
    try {
        work();
        return true;
    } catch (const std::exception& exception) {
        // The exception lives until this handler ends, so its text stays valid throughout the
        // callback.
        onCrash({exception.what()});
    } catch (...) {
        onCrash({"unknown exception"});
    }
    return false;
}

DumpResult WriteCrashDump(const std::string& path, const Crash& crash) {
    const auto file = AppendFile::Open(path);
    if (!file)
        return DumpResult::CannotCreateFile;
    const std::string text =
        Format("process %u\nthread %u\nexception %s\n", ProcessId(), ThreadId(), crash.what);
    return file->Append(text) ? DumpResult::Written : DumpResult::CannotWrite;
}

}  // namespace trv::os
