#include "tests/support/test_pc.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/registry.h"

namespace trv::test {
namespace {

/// The client library of a test program reads TRELVANE_ROOT on a thread of its own, at any time and across
/// tests. So the variable is set once, to a link that each test points at a folder of its own.
const std::string& RootLink() {
    static const std::string link = [] {
        std::string path =
            (std::filesystem::temp_directory_path() / ("trelvane-pc-" + std::to_string(getpid()))).string();
        setenv("TRELVANE_ROOT", path.c_str(), 1);
        return path;
    }();
    return link;
}

}  // namespace

TestPc::TestPc() : m_folder(std::filesystem::temp_directory_path() / "trelvane-XXXXXX") {
    if (!mkdtemp(m_folder.data()))
        throw std::runtime_error{"cannot create " + m_folder};
    // In one step, so that a reader finds either the last test's folder or this one.
    const std::string next = RootLink() + ".next";
    std::error_code ignored;
    std::filesystem::remove(next, ignored);
    std::filesystem::create_symlink(m_folder, next);
    std::filesystem::rename(next, RootLink());
    os::CreateRegistryKey(os::kProductKey);
}

TestPc::~TestPc() {
    std::error_code ignored;
    std::filesystem::remove(RootLink(), ignored);
    std::filesystem::remove_all(m_folder, ignored);
}

}  // namespace trv::test
