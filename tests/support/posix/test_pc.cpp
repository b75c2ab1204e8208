#include "tests/support/test_pc.h"

#include <cstdlib>
#include <filesystem>

#include "platform/registry.h"

namespace trv::test {

TestPc::TestPc() : m_folder(std::filesystem::temp_directory_path() / "trelvane-XXXXXX") {
    if (!mkdtemp(m_folder.data()))
        throw std::runtime_error{"cannot create " + m_folder};
    setenv("TRELVANE_ROOT", m_folder.c_str(), 1);
    os::CreateRegistryKey(os::kProductKey);
}

TestPc::~TestPc() {
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

}  // namespace trv::test
