#include "platform/process.h"

#include <cerrno>

#include "platform/posix/stand_in.h"

namespace trv::os {

int LastError() {
    return errno;
}

uint32_t ProcessId() {
    return getpid();
}

uint32_t ThreadId() {
    return gettid();
}

std::vector<std::string> CommandLine(int argc, char** argv) {
    return {argv, argv + argc};
}

void WriteToDebugger(const std::string& line) {
    WriteAll(STDERR_FILENO, line);
}

}  // namespace trv::os
