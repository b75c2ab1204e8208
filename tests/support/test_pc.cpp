/*
 * Gives tests their files and product key values, and the waiting with a time limit. A failed
 * write is reported as a test failure that names the file or value, and the test goes on.
 */
#include "tests/support/test_pc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/files.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace trv::test {

std::string TestPc::Path(std::string_view name) const {
    return os::JoinPath(m_folder, name);
}

std::string TestPc::Read(std::string_view name) const {
    return os::ReadFile(Path(name)).value_or("");
}

void TestPc::Write(std::string_view name, std::string_view content) const {
    EXPECT_TRUE(os::CreateFolders(os::FolderOf(Path(name))) && os::WriteFileAtomically(Path(name), content))
        << name;
}

void TestPc::Set(std::string_view name, uint32_t value) {
    EXPECT_TRUE(os::WriteRegistry(os::kProductKey, name, value)) << name;
}

void TestPc::Set(std::string_view name, std::string_view text) {
    EXPECT_TRUE(os::WriteRegistry(os::kProductKey, name, FromUtf8(text))) << name;
}

uint32_t PatienceMs() {
    // Worked out once; a later change of the variable has no effect.
    static const uint32_t patience = [] {
        const char* build = std::getenv("TRV_WINDOWS_BUILD");
        return build && std::string_view{build} == "win32" ? 120000u : 40000u;
    }();
    return patience;
}

bool Eventually(const std::function<bool()>& condition) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds{PatienceMs()};
    // The condition is tested before the clock, so it gets at least one try, and another after the
    // last sleep.
    while (!condition()) {
        if (steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

}  // namespace trv::test
