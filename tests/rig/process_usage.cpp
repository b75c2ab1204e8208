/*
 * Measures a process through Linux's /proc: processor time comes from its stat line, the other
 * figures from its folders and status files, read afresh on each call.
 */
#include "tests/rig/process_usage.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace trv::test {
namespace {

// stol() skips the blanks before the number and stops at a unit such as kB. A missing file or
// field, as when a thread has just ended, gives 0.
long StatusField(const std::filesystem::path& folder, const std::string& field) {
    std::ifstream status{folder / "status"};
    for (std::string line; std::getline(status, line);) {
        // Matched at the line's start, so voluntary_ctxt_switches: does not hit the nonvoluntary
        // line.
        if (line.starts_with(field))
            return std::stol(line.substr(field.size()));
    }
    return 0;
}

}  // namespace

std::chrono::milliseconds CpuTimeOf(pid_t process) {
    std::ifstream stat{"/proc/" + std::to_string(process) + "/stat"};
    std::string line;
    std::getline(stat, line);
    // The name in parentheses may hold spaces; the third field, the state, follows the last parenthesis.
    std::istringstream fields{line.substr(line.rfind(')') + 1)};
    std::string skipped;
    for (int field = 3; field < 14; ++field)
        fields >> skipped;
    long long userTicks = 0;
    long long kernelTicks = 0;
    // Without a stat file the line is empty, and these reads fail.
    if (!(fields >> userTicks >> kernelTicks))
        throw std::runtime_error{"no processor times for process " + std::to_string(process)};
    // Multiplying first keeps the fraction: 7 ticks at 100 a second are 70 ms.
    return std::chrono::milliseconds{(userTicks + kernelTicks) * 1000 / sysconf(_SC_CLK_TCK)};
}

ProcessUsage UsageOf(const ChildProcess& process) {
    using std::filesystem::directory_iterator;
    const std::filesystem::path folder = "/proc/" + std::to_string(process.Id());
    ProcessUsage usage;
    usage.descriptors = std::distance(directory_iterator{folder / "fd"}, {});
    usage.residentKiB = StatusField(folder, "VmRSS:");
    for (const auto& thread : directory_iterator{folder / "task"}) {
        ++usage.threads;
        usage.wakeUps += StatusField(thread, "voluntary_ctxt_switches:");
    }
    return usage;
}

}  // namespace trv::test
