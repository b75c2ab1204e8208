#pragma once

#include <chrono>

#include "tests/support/posix/child_process.h"

namespace trv::test {

struct ProcessUsage {
    size_t threads = 0;
    size_t descriptors = 0;
    long residentKiB = 0;
    long wakeUps = 0;  ///< Of the threads that are alive.
};

ProcessUsage UsageOf(const ChildProcess& process);

/// The processor time that all threads of a process have used, in user and kernel mode together.
std::chrono::milliseconds CpuTimeOf(pid_t process);

}  // namespace trv::test
