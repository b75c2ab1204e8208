#pragma once

#include "tests/support/posix/child_process.h"

namespace trv::test {

struct ProcessUsage {
    size_t threads = 0;
    size_t descriptors = 0;
    long residentKiB = 0;
    long wakeUps = 0;  ///< Of the threads that are alive.
};

ProcessUsage UsageOf(const ChildProcess& process);

}  // namespace trv::test
