#include "tests/rig/process_usage.h"

#include <filesystem>
#include <fstream>

namespace trv::test {
namespace {

long StatusField(const std::filesystem::path& folder, const std::string& field) {
    std::ifstream status{folder / "status"};
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field))
            return std::stol(line.substr(field.size()));
    }
    return 0;
}

}  // namespace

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
