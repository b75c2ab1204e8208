#include "Service/link/crash_dump.h"

#include "debuglog/log.h"
#include "platform/clock.h"
#include "platform/process.h"

namespace trv {

constexpr int kLogComponent = log::kQueue;

void CreateMiniDump(const os::Crash& crash) {
    const os::LocalTime t = os::Now();
    const std::string name = Format("%s_%d%02d%02d_%02d%02d%02d.dmp", "Trelvane", t.year, t.month, t.day,
                                    t.hour, t.minute, t.second);
    switch (os::WriteCrashDump(name, crash)) {
    case os::DumpResult::Written:
        LOG_INFO("Minidump created.\n");
        break;
    case os::DumpResult::CannotCreateFile:
        LOG_ERROR("CreateFile failed. Error: %u \n", os::LastError());
        break;
    case os::DumpResult::CannotWrite:
        LOG_ERROR("MiniDumpWriteDump failed. Error: %u \n", os::LastError());
        break;
    }
}

}  // namespace trv
